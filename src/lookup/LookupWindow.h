#pragma once

#include "framework/C_Form5.h"
#include "platform/db/Query.h"

#include <vector>

class QAction;
class QMenu;

namespace valto::lookup {

// What the four lookup dialogs share: caption "Pesquisa ", the white toolbar with "&OK" and
// "&Cancela", one query on Data_Base, the grid menu (search F3, "OK" Enter, "Cancela" Esc) and the
// search box's menu (Enter). A menu's shortcuts act while the focus is on the control that
// carries it or inside it; the nearest carrier with an enabled item for the key wins.
class LookupWindow : public valto::framework::TF_Global_Form5 {
    Q_OBJECT
public:
    explicit LookupWindow(QWidget* parent = nullptr);
    ~LookupWindow() override;

    valto::framework::TSpeedButton* B_OK = nullptr;
    valto::framework::TSpeedButton* B_Cancela = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;   // search, F3
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;     // one item: the search box's Enter

    valto::db::Query Query{QStringLiteral("Data_Base")};

    virtual void B_OKClick(QObject* Sender);
    virtual void B_CancelaClick(QObject* Sender);
    // Extension point of every show.
    virtual void FormShow(QObject* Sender);

    // Whether the modal run now ending was confirmed.
    bool confirmed() const;

protected:
    // The item of PopupMenu2.
    QAction* addSearchBoxItem(const QString& objectName, const QString& caption);
    // Hangs a menu on a control: its context menu and, for its shortcuts, the focus rule above.
    void carryMenu(QMenu* menu, QWidget* carrier);
    // Shows the window modally through the module's seams; true when confirmed.
    bool runModal();
    // True while the show step runs.
    bool showing() const { return m_showing; }

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Carrier {
        QWidget* widget;
        QMenu* menu;
    };
    std::vector<Carrier> m_carriers;
    bool m_showing = false;
};

// Shows the query in the grid by whole rows, the query's current row following the grid's.
void attachGrid(valto::framework::TDBGrid& grid, valto::db::Query& query);
// Keeps the grid's columns equal to the query's fields, in field order, captioned by name, and
// puts the grid's cursor on the query's current row.
void bindAllFields(valto::framework::TDBGrid& grid);

} // namespace valto::lookup
