#pragma once

#include "lookup/WordSearchLookup.h"

namespace valto::lookup {

// Word-search lookup with an initial order, a hidden ROWID and confirmation of a single hit.
class TF_PesquisaGlobal5 : public WordSearchLookup {
    Q_OBJECT
public:
    using pgStyle = WordSearchLookup::pgStyle;

    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    QWidget* ToolButton1 = nullptr;
    valto::framework::TSpeedButton* B_Localiza = nullptr;

    // The value of field ResultField (1-based) of the confirmed row, or null on cancel. The
    // statement is opened before the window shows: its errors go to the caller.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    void FormShow(QObject* Sender) override;
    void search() override;
    void Word_SearchChange();

protected:
    void QueryAfterOpen() override;
};

} // namespace valto::lookup
