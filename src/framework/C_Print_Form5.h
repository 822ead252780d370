#pragma once

#include "platform/ui/Language.h"

#include <QChar>
#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QFrame;
class QPrinter;
class QToolButton;
class QWidget;

namespace valto::db { class Query; }
namespace valto::report { class Report; }

namespace valto::framework {

// Captions, hints and message-box texts of the print windows in the three languages.
const valto::ui::LanguageTable& printFormTexts();

// Base of the module's report parameter windows (form F_Print_Form5): the white toolbar with
// "&Visualiza", "&Imprime" and "&Sair", the guarded dispatch of the two run buttons, Enter as
// a move to the next field, and the standard preview.
//
// A click of a toolbar button runs the handler bound to it in the window's definition
// (setOnClick); by default B_Visualiza runs B_VisualizaClick, B_Imprime runs B_ImprimeClick and
// B_Sair runs B_SairClick, each reaching the most-derived override. A derived window changes
// bindings in its constructor only: create it through create<T>(), which runs FormCreate once
// the whole window exists, so the guarded dispatch stands in front of the final bindings.
class TF_Print_Form5 : public QDialog {
    Q_OBJECT
public:
    using ClickEvent = std::function<void(QObject* Sender)>;

    explicit TF_Print_Form5(QWidget* owner = nullptr);
    ~TF_Print_Form5() override;

    // Constructs a window and runs its creation step.
    template <class T, class... Args>
    static T* create(Args&&... args)
    {
        auto* window = new T(std::forward<Args>(args)...);
        window->FormCreate(window);
        return window;
    }

    // Toolbar.
    QFrame* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Exportar = nullptr;
    QToolButton* B_Envia = nullptr;
    QToolButton* B_Sair = nullptr;
    QWidget* ToolButton1 = nullptr;

    // Handlers. Derived overrides call the base handler of the same name first.
    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    // Enter handling for the focused control; a null Key afterwards means consumed.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void ToolButton6Click(QObject* Sender);
    void B_ConfiguraClick(QObject* Sender);

    // Modal preview of a report whose output device the caller has set to the screen; the
    // preview window is released on every path.
    void Preview(QObject* Sender, valto::report::Report& Report);

    // Export. exportar_relatorio shows the export dialog on the query and report; the others
    // write a file at the path as given. exportar_excel2 reports its own errors with one
    // message and offers to open the workbook; exportar_pdf and exportar_excel ask before
    // replacing a file and let errors go on to the error dialog.
    void exportar_relatorio(valto::db::Query& Q_Registro, valto::report::Report& ppRelatorio,
                            int NumeroTotalColunas);
    void exportar_excel2(valto::db::Query& Q_Registro, const QString& caminho);
    void exportar_pdf(valto::report::Report& ppRelatorio, const QString& caminho);
    void exportar_excel(valto::db::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas);

    // The handler a toolbar button's click runs (the window definition's binding).
    void setOnClick(QAbstractButton* button, ClickEvent handler);
    ClickEvent onClick(QAbstractButton* button) const { return m_onClick.value(button); }

    bool runInProgress() const { return BotaoClicado; }
    // The printer PrintDialog1 configures; later print jobs of the window start from it.
    QPrinter& printerSettings();

    // Shows the texts of the given language (also run when the module's language changes).
    void applyLanguage(int language);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void executa_visualiza(QObject* Sender);
    void executa_imprime(QObject* Sender);
    void runGuarded(const ClickEvent& handler, QObject* Sender);
    // Opens a finished spreadsheet for the user: the office suite's spreadsheet program, else
    // the desktop's default application for the file (valto::sheet::SheetOpener), else a
    // warning. Returns at once; the outcome comes later.
    void abrir_planilha(const QString& arquivo);
    // False when a file is at the path and the user chose not to replace it.
    bool confirmOverwrite(const QString& caminho);
    void watchFocus(QWidget* now);

    QMetaObject::Connection m_focusWatch;
    void layoutToolbar();

    bool BotaoClicado = false;
    ClickEvent EventoVisualizaFilho;
    ClickEvent EventoImprimeFilho;
    QHash<QAbstractButton*, ClickEvent> m_onClick;
    std::unique_ptr<QPrinter> m_printer;
    bool m_created = false;
    bool m_centred = false;
};

} // namespace valto::framework
