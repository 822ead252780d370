#pragma once

#include "platform/core/Exception.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;

namespace valto::ui {
class Application;
}
namespace valto::framework {
class TSpeedButton;
}

namespace valto::errors {

// Tag of the errors that the online accounting posting raises (matched case-sensitively).
inline const QString kAccountingTag = QStringLiteral("CTB_ONLINE");
// Asks the server for the user's wording of a raw error text; the parameter is named 1.
inline const QString kWordingSql = QStringLiteral("select valto.pkg_erro.mensagem_erro(:1) mensagem from dual");

bool isAccountingError(const QString& message);
// Every line break (CR, LF or CR LF) as CR LF.
QString toCrLf(const QString& text);
// What "Copiar informações técnicas" puts on the clipboard: both headers, the shown message
// unchanged and the raw one, each part followed by CR LF, an empty line between them.
QString technicalInformation(const QString& shownMessage, const QString& technicalMessage);
// The text with passwords replaced by asterisks: "IDENTIFIED BY <secret>", "PASSWORD=<secret>"
// and "PWD=<secret>" in any letter case. Raw server and engine messages may quote the
// statement that failed; no secret may reach the screen or the clipboard from them.
QString maskSecrets(const QString& text);

// The wording without the lines that only repeat the raw server text (a wording the server did
// not know ends with the raw text's first line, in the server's language): the raw text is for
// "Copiar informações técnicas". A wording left ending in ':' ends in '.'; a wording that is
// nothing but the raw text is kept whole. Line breaks CR LF.
QString withoutRawLines(const QString& wording, const QString& raw);

// What the dialog says when the server cannot word an error (it cannot be reached): in
// Portuguese, naming the module's database server, and where it runs when it has a host.
QString unreachableServerText();

// The pictures of the error dialog, drawn here: the window's background (blue band with the
// product name, white area, thin blue frame) and the exclamation disc.
QImage errorBackground();
QImage exclamationDisc();

// The module's error dialog: shows the database's wording of every error that reaches the
// application object's hook; accounting posting errors go to the inconsistency review instead.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    QString sMensagemTecnica;

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    valto::framework::TSpeedButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    // The hook. Errors of the translation query leave here without the dialog shown; the
    // original error is shown first in the default error box, so it is never lost.
    void Translate(QObject* Sender, const valto::Exception& E);
    void SpeedButton1Click(QObject* Sender);
    void Copiarinformaestcnicas1Click(QObject* Sender);

    // The text of Memo1 with CR LF line breaks, as the clipboard receives it.
    QString memoText() const;

    // Makes Translate the application object's unhandled-exception hook. The hook holds the
    // dialog weakly: once the dialog is gone, errors fall back to the default error box.
    void bindAsExceptionHook(valto::ui::Application& application);
};

} // namespace valto::errors
