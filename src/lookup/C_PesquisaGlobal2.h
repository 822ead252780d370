#pragma once

#include "lookup/WordSearchLookup.h"

class QToolButton;

namespace valto::lookup {

// Word-search lookup without an initial order: ROWID is shown like any field, and a search
// never confirms by itself.
class TF_PesquisaGlobal2 : public WordSearchLookup {
    Q_OBJECT
public:
    using pgStyle = WordSearchLookup::pgStyle;

    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    QToolButton* B_Pesquisa = nullptr;

    // The value of field ResultField (1-based) of the confirmed row, or null on cancel.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void FormShow(QObject* Sender) override;
};

} // namespace valto::lookup
