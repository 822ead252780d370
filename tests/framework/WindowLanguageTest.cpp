/*
 * Checks that windows and dialogs take their locale from the session's language, and that the file
 * dialog's list and labels show it. A SessionLanguage makes its own dispatcher current for as long
 * as it lives, and shownColumn reads back what the dialog displays. Both tests work on a temporary
 * folder, and save pictures of the dialog if VALTO_SCREENSHOT_DIR is set.
 */
#include "FakeViewer.h"
#include "framework/C_Print_Form5.h"
#include "framework/U_Preview.h"
#include "platform/ui/Language.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/ProgramStart.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace valto;
using namespace valto::framework;

namespace {

// The member initialisers run before the constructor's body, so previous holds the dispatcher that
// was current before this one. The destructor puts it back before its own dispatcher is destroyed,
// so the global pointer is not left dangling.
struct SessionLanguage {
    ui::LanguageDispatcher dispatcher;
    ui::LanguageDispatcher* previous = ui::LanguageDispatcher::current();
    explicit SessionLanguage(int language)
    {
        ui::LanguageDispatcher::setCurrent(&dispatcher);
        dispatcher.setActiveLanguage(language);
    }
    ~SessionLanguage() { ui::LanguageDispatcher::setCurrent(previous); }
};

// The text the file dialog's list shows in a column (2 type, 3 date modified) for `name`.
QString shownColumn(QFileDialog& dialog, const QString& name, int column)
{
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        // The dialog holds several item views. One with fewer than four columns cannot show the
        // date in column 3 and is passed over.
        if (!model || model->columnCount(view->rootIndex()) < 4)
            continue;
        // Rows are counted below the view's root index, which is the folder on display. A name not
        // listed yet gives an empty string, which the caller can poll on.
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            if (model->index(row, 0, view->rootIndex()).data().toString() == name)
                return model->index(row, column, view->rootIndex()).data().toString();
    }
    return {};
}

} // namespace

// Each window and dialog of the module takes the session's language as its locale; the
// process's default locale (the host's) is left alone.
TEST(WindowLanguage, WindowsAndDialogsFollowTheSessionsLanguage)
{
    const QLocale hostDefault = QLocale();
    const struct {
        int language;
        QLocale::Language expected;
        const char* folder;
    } cases[] = {{ui::Portuguese, QLocale::Portuguese, "Pasta"},
                 {ui::Spanish, QLocale::Spanish, "Carpeta"},
                 {ui::English, QLocale::English, "Folder"}};

    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("pasta"));
    const QString file = dir.filePath(QStringLiteral("mapa.pdf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Day 18 cannot be taken for a month and the hour has one digit, so the order of day and month
    // and the leading zero can show up in the text.
    const QDateTime modified(QDate(2026, 12, 18), QTime(3, 6));
    {
        // The file is opened again because setFileTime needs an open file; the first handle was
        // closed at the end of its block.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    for (const auto& c : cases) {
        // Declared before the windows and so destroyed after them, which keeps the dispatcher
        // alive while they exist.
        SessionLanguage session(c.language);
        const QLocale locale = ui::languageLocale(c.language);
        EXPECT_EQ(locale.language(), c.expected);

        std::unique_ptr<TF_Print_Form5> window(TF_Print_Form5::create<TF_Print_Form5>());
        TF_Preview preview(std::make_unique<FakeViewer>());
        EXPECT_EQ(window->locale(), locale) << c.language;
        EXPECT_EQ(preview.locale(), locale) << c.language;

        const auto dialog = ui::makeSaveFileDialog(window.get(), QStringLiteral("Salvar"), dir.path(),
                                                   QStringLiteral("PDF (*.pdf)"));
        // The list can be searched with findChildren only if the dialog is made of Qt widgets, not
        // the system's own.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->locale(), locale) << c.language;
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        QString date;
        // Waits at most 200 times 10 ms, about 2 seconds, and stops at the first date found. If
        // none appears, date stays empty and the comparison below fails.
        for (int i = 0; i < 200 && date.isEmpty(); ++i) {
            QTest::qWait(10); // the file model reads the folder in the background
            date = shownColumn(*dialog, QStringLiteral("mapa.pdf"), 3);
        }
        // The expected text comes from the time the file system stored, so any rounding of it
        // affects both sides alike.
        EXPECT_EQ(date, locale.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat)) << c.language;
        EXPECT_EQ(shownColumn(*dialog, QStringLiteral("pasta"), 2), QString::fromLatin1(c.folder));
        if (const QByteArray out = qgetenv("VALTO_SCREENSHOT_DIR"); !out.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/file-dialog-%1.png").arg(c.language));
        dialog->hide();

        // A change of the module's language reaches the windows already open.
        const int other = c.language == ui::English ? ui::Portuguese : ui::English;
        // English switches to Portuguese and the two others to English, so the locale has to
        // change in each round.
        session.dispatcher.setActiveLanguage(other);
        EXPECT_EQ(window->locale(), ui::languageLocale(other));
    }
    EXPECT_EQ(QLocale(), hostDefault) << "the process's locale is the host's";
}

// With Qt's own Portuguese texts installed, as the host installs them for a Portuguese session,
// the file dialog speaks Portuguese.
TEST(WindowLanguage, TheFileDialogSpeaksThroughQtsTranslation)
{
    SessionLanguage session(ui::Portuguese);
    // Installed before the dialog is built, so that its labels are made with the translation in
    // place. A null result skips the test.
    std::unique_ptr<QTranslator> translator(ui::installQtTranslation(*qApp, ui::Portuguese));
    if (!translator)
        GTEST_SKIP() << "Qt's Portuguese translation is not installed";
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("pasta"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(dir.filePath(QStringLiteral("mapa.pdf"))).open(QIODevice::WriteOnly);
    const auto dialog = ui::makeSaveFileDialog(nullptr, QStringLiteral("Salvar"), dir.path(), QString());
    dialog->show();
    QStringList labels;
    for (const QLabel* l : dialog->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Procurar em:"))) << labels.join(u'|').toStdString();
    if (const QByteArray out = qgetenv("VALTO_SCREENSHOT_DIR"); !out.isEmpty()) {
        dialog->setViewMode(QFileDialog::Detail);
        QTest::qWait(300); // the folder is read in the background
        dialog->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/file-dialog-pt.png"));
    }
    dialog->hide();
    // Taken off the application while it still exists; the unique_ptr deletes it when the test
    // returns.
    QCoreApplication::removeTranslator(translator.get());
}
