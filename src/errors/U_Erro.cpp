/*
 * Shows an exception to the user in a modal dialog and keeps its technical text ready for copying.
 * The hook installed by bindAsExceptionHook hands each exception to Translate, which first offers
 * accounting errors to their own processing, then masks passwords, asks the database for the
 * user's wording and runs the dialog. If that query fails, a text built from the local connection
 * settings takes its place. The masked message is stored before the dialog runs, because the copy
 * action reads it while the dialog is up. The free functions above the class do the text and image
 * work and keep no state between calls.
 */
#include "errors/U_Erro.h"

#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "framework/C_Global_Form5.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Language.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/Style.h"
#include "session/U_Datamodule_Library.h"

#include <QAction>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>

namespace valto::errors {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QColor kBandBlue(0x1c, 0x4f, 0x9c);

} // namespace

// The tag may stand anywhere in the message, but its case must match.
bool isAccountingError(const QString& message)
{
    return message.contains(kAccountingTag, Qt::CaseSensitive);
}

// Makes CR LF of a lone CR, a lone LF and an existing pair alike, so text that already has CR LF
// comes out unchanged. "a\nb\r\nc" becomes "a\r\nb\r\nc".
QString toCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += kCrLf;
            // Steps over the LF of a pair; otherwise the next turn of the loop would add a second
            // line break for it.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

QString technicalInformation(const QString& shownMessage, const QString& technicalMessage)
{
    return QStringLiteral("****** Mensagem Exibida ******") + kCrLf + shownMessage + kCrLf + kCrLf
           + QStringLiteral("****** Mensagem Técnica ******") + kCrLf + technicalMessage + kCrLf;
}

QString maskSecrets(const QString& text)
{
    // Group 1 is the keyword, which is kept, and group 2 the value. The quoted forms come first,
    // since the bare form would stop at a space inside the quotes. They accept doubled quotes as
    // part of the value, and the closing quote is optional so that a message cut short is still
    // masked up to its end.
    static const QRegularExpression identifiedBy(
        QStringLiteral(R"((\bIDENTIFIED\s+BY\s+)("(?:[^"]|"")*"?|'(?:[^']|'')*'?|[^\s;,)]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // ROLE_PASSWORD needs its own alternative: an underscore counts as a word character, so \b
    // does not match before the PASSWORD in it.
    static const QRegularExpression assignment(
        QStringLiteral(R"((\b(?:PASSWORD|PWD|ROLE[ _]PASSWORD)\s*[=:]\s*)("(?:[^"]|"")*"?|'(?:[^']|'')*'?|[^\s;,)]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The mask has a fixed length, so it does not tell how long the value was: "IDENTIFIED BY
    // abc;" becomes "IDENTIFIED BY ********;".
    out.replace(identifiedBy, QStringLiteral("\\1********"));
    out.replace(assignment, QStringLiteral("\\1********"));
    return out;
}

// Drops from the wording the lines that repeat a line of the raw message, compared whole and
// without outer spaces. The wording must already use CR LF, as only the raw text is converted
// here. With the raw text "duplicate key", the wording "Falha ao gravar:" followed by that line
// becomes "Falha ao gravar.".
QString withoutRawLines(const QString& wording, const QString& raw)
{
    QStringList rawLines;
    // Blank raw lines are left out of the list; otherwise the blank lines that separate paragraphs
    // of the wording would be dropped too.
    for (const QString& line : toCrLf(raw).split(kCrLf))
        if (!line.trimmed().isEmpty())
            rawLines << line.trimmed();
    QStringList kept;
    for (const QString& line : wording.split(kCrLf))
        if (!rawLines.contains(line.trimmed()))
            kept << line;
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
        kept.removeLast();
    // When the wording was nothing but the raw text, it is returned whole rather than leaving the
    // dialog empty.
    if (kept.isEmpty())
        return wording;
    // A colon at the end has nothing left to introduce, so it becomes a full stop.
    QString& last = kept.last();
    if (last.endsWith(u':'))
        last.back() = u'.';
    return kept.join(kCrLf);
}

// Reads only the parameters held by the local Database object and sends nothing to the server, so
// it also works with the connection lost. Server "PROD", host "db1" and port 5432 give " (PROD em
// db1:5432)". A port without a host is ignored, and with no name or host the parentheses
// disappear.
QString unreachableServerText()
{
    QString server;
    if (const auto* database = valto::db::Database::findByName(valto::session::kDatabaseAlias)) {
        server = database->paramValue(QStringLiteral("SERVER NAME"));
        const QString host = database->paramValue(QStringLiteral("HOST NAME"));
        const QString port = database->paramValue(QStringLiteral("PORT"));
        if (!host.isEmpty())
            server += QStringLiteral(" em ") + host + (port.isEmpty() ? QString() : QStringLiteral(":") + port);
    }
    return QStringLiteral("Sem comunicação com o servidor de banco de dados%1. Verifique se o servidor está no ar "
                          "e se a rede está disponível, e tente de novo.")
        .arg(server.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(server));
}

QImage errorBackground()
{
    // Image coordinates are also dialog coordinates, because the label showing it sits at the
    // origin and aligns top left. The band ends at x 150, short of the icon at 164 and the memo at
    // 159.
    QImage image(479, 209, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The band on the left, a little lighter towards its right edge.
    QLinearGradient band(0, 0, 150, 0);
    band.setColorAt(0, kBandBlue.darker(115));
    band.setColorAt(1, kBandBlue.lighter(115));
    p.fillRect(QRect(0, 0, 150, 209), band);

    // The product name in white italic capitals, turned up along the band.
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(34);
    name.setBold(true);
    name.setItalic(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    QFont tagline(name);
    tagline.setPixelSize(9);
    tagline.setBold(false);
    tagline.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setPen(Qt::white);
    p.setFont(name);
    p.drawText(QRect(0, 62, 150, 44), Qt::AlignCenter, QStringLiteral("VALTO"));
    p.setFont(tagline);
    p.drawText(QRect(0, 106, 150, 16), Qt::AlignCenter, QStringLiteral("SISTEMAS CORPORATIVOS"));
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.drawLine(QPointF(24, 128), QPointF(126, 128));

    // Thin frame along the edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kBandBlue, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(1, 1, 477, 207));
    return image;
}

QImage exclamationDisc()
{
    // The transparent ground lets the dialog's background show around the disc.
    QImage image(48, 49, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies up and to the left of the disc's own centre (24, 24), which makes
    // it look lit from that corner.
    QRadialGradient shade(QPointF(18, 16), 30);
    shade.setColorAt(0, kBandBlue.lighter(150));
    shade.setColorAt(1, kBandBlue.darker(110));
    p.setPen(QPen(kBandBlue.darker(130), 1));
    p.setBrush(shade);
    p.drawEllipse(QRectF(1.5, 1.5, 45, 45));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The bar narrows from 8 pixels at the top to 5 at the bottom. Bar and dot are both centred on
    // x 24, like the disc.
    QPainterPath bar;
    bar.moveTo(20, 9);
    bar.lineTo(28, 9);
    bar.lineTo(26.5, 31);
    bar.lineTo(21.5, 31);
    bar.closeSubpath();
    p.drawPath(bar);
    p.drawEllipse(QRectF(20.5, 34, 7, 7));
    return image;
}

TF_Erro::TF_Erro(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFont(valto::ui::windowFont());
    valto::ui::followSessionLocale(*this);
    setFixedSize(479, 208);
    valto::ui::paintWhite(*this);

    // Created first so that it lies beneath its siblings: Qt stacks later children above earlier
    // ones.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(QPixmap::fromImage(errorBackground()));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(QPixmap::fromImage(exclamationDisc()));
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setAttribute(Qt::WA_TranslucentBackground);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->document()->setDocumentMargin(0);
    Memo1->setFont(valto::ui::windowFont());
    // Set after setReadOnly, which chooses interaction flags itself. Selecting by keyboard lets
    // the user mark and copy text without a mouse.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Text, QColor::fromRgb(valto::ui::kNavy));
    memoPalette.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPalette);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new valto::framework::TSpeedButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    // The memo's own menu; as the memo is the only control that takes the focus, its Enter
    // shortcut closes the dialog.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = new QAction(QStringLiteral("Copiar informações técnicas"), this);
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = new QAction(QStringLiteral("Fechar"), this);
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // A widget shortcut fires only while a widget holding the action has the focus. That is why
    // both actions are also added to the memo below, and not just to the menu.
    Fechar1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu1->addAction(Copiarinformaestcnicas1);
    PopupMenu1->addAction(Fechar1);
    Memo1->addAction(Copiarinformaestcnicas1);
    Memo1->addAction(Fechar1);
    Memo1->setFocus();

    using valto::ui::guardedConnect;
    guardedConnect(Memo1, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });
    guardedConnect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    guardedConnect(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(Fechar1); });
    guardedConnect(Copiarinformaestcnicas1, &QAction::triggered, this,
                   [this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); });
}

// The widgets, the menu and the actions have the dialog as parent, and Qt deletes them with it.
TF_Erro::~TF_Erro() = default;

QString TF_Erro::memoText() const
{
    // The memo returns its lines separated by LF; callers get CR LF, as in the technical text.
    return toCrLf(Memo1->toPlainText());
}

void TF_Erro::Translate(QObject* Sender, const valto::Exception& E)
{
    Q_UNUSED(Sender);
    const QString& raw = E.message();
    // With nothing to review, the failure is shown like any other error.
    if (isAccountingError(raw) && ProcessarContabilizacaoInconsistencia(E))
        return;

    // An error raised while this dialog is already up (by a window behind it, say) cannot
    // run it a second time: it gets the default error box, and the dialog keeps the
    // technical text of the error it shows.
    if (isVisible()) {
        valto::ui::Application::showDefaultErrorBox(valto::Exception(maskSecrets(raw)));
        return;
    }

    // Stored masked, since this copy goes to the wording query, to the comparison with the wording
    // and to the clipboard.
    sMensagemTecnica = maskSecrets(raw);

    Memo1->clear();
    try {
        valto::db::Query query(valto::session::kDatabaseAlias);
        query.setSql(kWordingSql);
        query.paramByName(QStringLiteral("1")).setAsString(sMensagemTecnica);
        query.open();
        // The wording may quote the raw message, so it is masked as well. This also keeps quoted
        // lines equal to those of the masked technical text, which withoutRawLines relies on.
        QString wording = maskSecrets(toCrLf(query.fieldByName(QStringLiteral("mensagem")).asString()));
        // A server's own text is in the server's language, not the user's: it stays in the
        // technical information. The module's own texts are the user's words and are shown.
        if (dynamic_cast<const valto::EDatabaseError*>(&E))
            wording = withoutRawLines(wording, sMensagemTecnica);
        // The memo holds lines; CR LF is what reading its text gives back.
        Memo1->setPlainText(wording.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } catch (const valto::EAbort&) {
        throw;
    } catch (...) {
        // The server that words the errors cannot be asked: most often it is the one the error
        // is about (a lost connection). The user still gets this dialog, in their words and
        // naming the server, instead of two raw texts; the raw one stays for "Copiar
        // informações técnicas".
        Memo1->setPlainText(unreachableServerText());
    }

    // With the scroll bars off, a long text has to start at its first line. The focus goes back to
    // the memo because the Enter shortcut depends on it.
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setFocus();
    valto::ui::seams().runModal(*this);
}

// Serves the button, the menu entry and the Enter keys; the sender is ignored.
void TF_Erro::SpeedButton1Click(QObject*)
{
    valto::ui::endModal(*this, valto::ui::ModalAccepted);
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject*)
{
    // Pairs the text now in the memo with the stored technical message.
    valto::ui::seams().setClipboardText(technicalInformation(memoText(), sMensagemTecnica));
}

void TF_Erro::bindAsExceptionHook(valto::ui::Application& application)
{
    // The hook may outlive the dialog. Guarded pointers turn null when their object is deleted, so
    // an error raised later falls back to the default box instead of reaching a dead dialog.
    QPointer<TF_Erro> dialog(this);
    QPointer<valto::ui::Application> origin(&application);
    application.setExceptionHook([dialog, origin](const valto::Exception& e) {
        if (!dialog) {
            valto::ui::Application::showDefaultErrorBox(e);
            return;
        }
        // The origin may be null by now, which does no harm because Translate does not use its
        // sender.
        dialog->Translate(origin.data(), e);
    });
}

} // namespace valto::errors
