// valto-report lookup: opens one of the module's four lookup dialogs on a database, as a screen
// of the suite would, and prints what the user chose.

#include "apps/host/HostSession.h"
#include "apps/report/Commands.h"
#include "apps/report/RunnerTexts.h"

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "module/Module.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/refserver/Server.h"
#include "platform/ui/AnswerScript.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/UnattendedModalSeams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <optional>

namespace valto::app {

namespace {

// Filled by parse(), completed by applyDemoDefaults() and only read after that. The action queued
// by playAnswers() and the Player keep references to it, so it must outlive the dialog.
struct Options {
    QString kind;
    QString settingsPath;
    QString sql;
    int resultField = 0;      // 0: the kind's default
    int defaultField = 0;
    int defaultOperator = 0;
    QString orderField;
    // Tells whether the option was given at all, whatever its text, so that the demo order does
    // not replace the user's own.
    bool orderFieldGiven = false;
    bool single = false;
    QString activeField;
    QString screenshotDir;
    std::optional<std::vector<ui::AnswerStep>> answer;
    int company = 1;
};

// Works on its own copy of the arguments because it consumes them from the front: the lookup's
// name first, then one option per round with its value. An option given twice keeps the last
// value, so --result-field 2 --result-field 3 ends as 3.
Options parse(QStringList args)
{
    Options o;
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        throw EInvalidArgument(msg("which lookup: basic, word, word5 or multi"));
    o.kind = args.takeFirst();
    if (!QStringList{"basic", "word", "word5", "multi"}.contains(o.kind))
        throw EInvalidArgument(msg("unknown lookup '%1': basic, word, word5 or multi").arg(o.kind));
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--db-settings")
            o.settingsPath = takeValue(args, a);
        else if (a == u"--sql")
            o.sql = takeValue(args, a);
        else if (a == u"--result-field")
            o.resultField = wholeNumber(a, takeValue(args, a));
        else if (a == u"--default-field")
            o.defaultField = wholeNumber(a, takeValue(args, a));
        else if (a == u"--default-operator")
            o.defaultOperator = wholeNumber(a, takeValue(args, a));
        else if (a == u"--order-field")
            o.orderField = takeValue(args, a), o.orderFieldGiven = true;
        else if (a == u"--single")
            o.single = true;
        else if (a == u"--active-field")
            o.activeField = takeValue(args, a);
        else if (a == u"--screenshot")
            o.screenshotDir = takeValue(args, a);
        else if (a == u"--answer")
            o.answer = ui::parseAnswerScript(takeValue(args, a));
        else if (a == u"--company")
            o.company = wholeNumber(a, takeValue(args, a));
        else
            throw EInvalidArgument(msg("unknown option '%1'").arg(a));
    }
    if (o.settingsPath.isEmpty())
        throw EInvalidArgument(msg("--db-settings FILE is required"));
    // Pictures alone need no one at the dialog: the script becomes a lone cancel, which play()
    // carries out after its opening shot. --screenshot without --answer therefore takes one
    // picture, the one named "shown".
    if (!o.screenshotDir.isEmpty() && !o.answer)
        o.answer = ui::parseAnswerScript(QStringLiteral("cancel"));
    return o;
}

// What a screen of the suite would ask for when no statement is given.
void applyDemoDefaults(Options& o)
{
    // Fills in only what is still zero, so an explicit 0 counts as not given.
    auto set = [](int& v, int d) {
        if (v == 0)
            v = d;
    };
    // The demo statement carries :WordSearch, the parameter openBasic() looks for to turn word
    // search on. The default field and operator stay as they are, since openBasic() does not pass
    // them on.
    if (o.kind == u"basic") {
        if (o.sql.isEmpty())
            o.sql = QStringLiteral("select SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_MATERIAL from valto_ven.produto\n"
                                   "where upper(descricao) like :WordSearch order by descricao");
        set(o.resultField, 1);
    } else if (o.kind == u"word") {
        if (o.sql.isEmpty())
            o.sql = QStringLiteral("select CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF from valto_fis.empresa");
        set(o.resultField, 1);
        set(o.defaultField, 2);
        set(o.defaultOperator, 1);
    } else if (o.kind == u"word5") {
        // The order field comes with the demo statement only, because a statement from the user
        // need not have a DESCRICAO column. rowid leads this column list, which moves the result
        // field to 2 (SEQUENCIAL_PRODUTO) and the default field to 3 (DESCRICAO).
        if (o.sql.isEmpty()) {
            o.sql = QStringLiteral("select rowid, SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_MATERIAL from valto_ven.produto");
            if (!o.orderFieldGiven)
                o.orderField = QStringLiteral("DESCRICAO");
        }
        set(o.resultField, 2);
        set(o.defaultField, 3);
        set(o.defaultOperator, 3);
    } else {
        // "multi" is what remains, as parse() refuses any other name. ATIVA, like the order field
        // of word5, is tied to the demo statement.
        if (o.sql.isEmpty()) {
            o.sql = QStringLiteral("select 0 as SEL, ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, ATIVA\n"
                                   "from valto_pcp.linha_producao order by id_linha_producao");
            if (o.activeField.isEmpty())
                o.activeField = QStringLiteral("ATIVA");
        }
        set(o.resultField, 1);
        set(o.defaultField, 2);
        set(o.defaultOperator, 3);
    }
}

// Types as a keyboard would. QTest's own typing knows only ASCII and aborts the process on
// any other letter ("são"); those arrive as key events that carry just their text, as an
// input method delivers them.
void typeText(QWidget* widget, const QString& text)
{
    // Goes by code points, not QChars, so a character outside the basic plane arrives as one event
    // instead of two halves. In "são", s and o are key clicks, while ã (0xE3, beyond 0x7e) is sent
    // as text.
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x20 && c < 0x7f)
            QTest::keyClick(widget, char(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
}

// A step's name as the script writes it, for the screenshot's file name.
QString stepName(ui::AnswerStep::Kind kind)
{
    using Kind = ui::AnswerStep::Kind;
    switch (kind) {
    case Kind::Search: return QStringLiteral("search");
    case Kind::Field: return QStringLiteral("field");
    case Kind::Operator: return QStringLiteral("op");
    case Kind::Row: return QStringLiteral("row");
    case Kind::Mark: return QStringLiteral("mark");
    case Kind::Sort: return QStringLiteral("sort");
    case Kind::All: return QStringLiteral("all");
    case Kind::None: return QStringLiteral("none");
    case Kind::Invert: return QStringLiteral("invert");
    case Kind::Active: return QStringLiteral("active");
    case Kind::Inactive: return QStringLiteral("inactive");
    case Kind::Ok: return QStringLiteral("ok");
    case Kind::Cancel: return QStringLiteral("cancel");
    }
    return {};
}

// Plays the --answer steps on the shown dialog, a screenshot after each when asked.
class Player {
public:
    Player(QWidget& dialog, const Options& o) : m_dialog(dialog), m_o(o) {}

    // Needs a script in m_o.answer, which lookup() checks before it calls playAnswers(). Each path
    // returns ModalRejected, even after a click on B_OK, so the return value does not tell whether
    // something was chosen; lookup() learns that from what the dialog's Open() gives back.
    int play()
    {
        shot(QStringLiteral("shown"));
        for (const ui::AnswerStep& step : *m_o.answer) {
            if (step.kind == Kind::Ok || step.kind == Kind::Cancel) {
                // An earlier step may already have closed the dialog, and then there is nothing
                // left to click. The grid is examined before the click, while the dialog is still
                // open with the rows of the last search.
                if (m_dialog.isVisible()) {
                    noteEmptyGrid();
                    QTest::mouseClick(button(step.kind == Kind::Ok ? "B_OK" : "B_Cancela"), Qt::LeftButton);
                }
                return valto::ui::ModalRejected;
            }
            if (!m_dialog.isVisible())
                break;   // a single hit confirmed the dialog
            run(step);
            shot(step);
        }
        // Reached when the script has no ok or cancel, or when the dialog closed by itself. In the
        // second case the flag stays false, so a confirmed hit is not taken for an empty search.
        if (m_dialog.isVisible())
            noteEmptyGrid();
        return valto::ui::ModalRejected;
    }

    // The grid was empty when the script ended: the search found nothing.
    bool nothingMatched() const { return m_nothingMatched; }

private:
    using Kind = ui::AnswerStep::Kind;

    template <class T>
    T* child(const char* name) const
    {
        return m_dialog.findChild<T*>(QString::fromLatin1(name));
    }
    QToolButton* button(const char* name) const
    {
        auto* b = child<QToolButton>(name);
        if (!b)
            throw EInvalidArgument(msg("--answer: this lookup has no %1").arg(QLatin1String(name)));
        return b;
    }
    QTableView* grid() const
    {
        // Found by class instead of object name, so the grid's name does not matter.
        // noteEmptyGrid() searches for itself because a missing grid is no error there.
        auto* g = m_dialog.findChild<QTableView*>();
        if (!g)
            throw EInvalidArgument(msg("--answer: no grid"));
        return g;
    }
    void select(const char* box, const QString& text)
    {
        // findText() compares the whole text and its case by default, so field=descricao does not
        // find DESCRICAO. A missing box and a missing entry give the same message.
        // setCurrentIndex() emits currentIndexChanged when the index differs, but not activated,
        // which Qt keeps for a pick by the user.
        auto* c = child<QComboBox>(box);
        if (!c || c->findText(text) < 0)
            throw EInvalidArgument(msg("--answer: '%1' is not in the list").arg(text));
        c->setCurrentIndex(c->findText(text));
    }

    void run(const ui::AnswerStep& step)
    {
        switch (step.kind) {
        case Kind::Search: {
            auto* box = child<QLineEdit>("Word_Search");
            if (!box)
                throw EInvalidArgument(msg("--answer: no search box"));
            // The old text is selected and erased so that the new one replaces it. Key events are
            // used because setText() would emit no textEdited and reach no key handler; the final
            // Return submits the search.
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            typeText(box, step.text);
            QTest::keyClick(box, Qt::Key_Return);
            break;
        }
        case Kind::Field: select("ComboBox1", step.text); break;
        case Kind::Operator: select("ComboBox2", step.text); break;
        case Kind::Row:
        case Kind::Mark: {
            QTableView* g = grid();
            g->setFocus();
            for (const int row : step.rows) {
                // The script counts rows from 1 and the model from 0, so mark=2,4 visits model
                // rows 1 and 3. A mark goes to column 0 and presses Space there; a row step keeps
                // the current column, or takes column 1 when no cell is current yet.
                const int column = step.kind == Kind::Mark ? 0 : g->currentIndex().isValid() ? g->currentIndex().column() : 1;
                g->setCurrentIndex(g->model()->index(row - 1, column));
                if (step.kind == Kind::Mark)
                    QTest::keyClick(g, Qt::Key_Space);
            }
            break;
        }
        case Kind::Sort: {
            QTableView* g = grid();
            // Titles also count from 1, and the step must carry a number. The click lands in the
            // middle of the title, away from the edges where a drag resizes: for sort=2, a section
            // 1 that starts at 80 and is 60 wide is clicked at x = 110. It goes to the viewport,
            // the widget that receives a header's mouse events.
            const int column = step.rows.front() - 1;
            QHeaderView* h = g->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
            break;
        }
        case Kind::All: button("b_SelecionarTodos")->click(); break;
        case Kind::None: button("b_DesmarcarTodos")->click(); break;
        case Kind::Invert: button("b_InverterSelecao")->click(); break;
        case Kind::Active:
        case Kind::Inactive: {
            auto* box = child<QCheckBox>(step.kind == Kind::Active ? "chkAtivos" : "chkInativos");
            if (!box)
                throw EInvalidArgument(msg("--answer: this lookup has no situation filter"));
            // A click toggles the box and does not set it, so the same step played twice brings
            // back the earlier state.
            QTest::mouseClick(box, Qt::LeftButton);
            break;
        }
        // play() handles these two before it calls run(); they are listed to keep the switch
        // complete.
        case Kind::Ok:
        case Kind::Cancel: break;
        }
    }

    void shot(const ui::AnswerStep& step) { shot(stepName(step.kind)); }
    void shot(const QString& step)
    {
        if (m_o.screenshotDir.isEmpty())
            return;
        QApplication::processEvents();
        // The running number keeps repeated steps apart and the files in playing order:
        // lookup-word5-01-shown.png, then lookup-word5-02-search.png.
        const QString file = QStringLiteral("lookup-%1-%2-%3.png").arg(m_o.kind).arg(++m_count, 2, 10, QLatin1Char('0')).arg(step);
        m_dialog.grab().save(QDir(m_o.screenshotDir).filePath(file));
    }

    // play() calls this only where the script ends, so an empty search followed by one with rows
    // does not count as empty. A dialog without a grid or model does not count either.
    void noteEmptyGrid()
    {
        const auto* g = m_dialog.findChild<QTableView*>();
        m_nothingMatched = g && g->model() && g->model()->rowCount() == 0;
    }

    QWidget& m_dialog;
    const Options& m_o;
    int m_count = 0;
    bool m_nothingMatched = false;
};

// Answers the dialog from --answer when it opens; notes whether its grid ended empty.
// Returns the seams it replaced.
std::unique_ptr<ui::ModalSeams> playAnswers(const Options& o, bool& nothingMatched)
{
    if (!o.screenshotDir.isEmpty())
        QDir().mkpath(o.screenshotDir);
    auto unattended = std::make_unique<ui::UnattendedModalSeams>();
    // The action holds o and nothingMatched by reference, so both must still exist when the dialog
    // opens, which is after this function has returned.
    unattended->queueModalAction([&o, &nothingMatched](QWidget& dialog) {
        dialog.resize(dialog.size());
        Player player(dialog, o);
        int result = valto::ui::ModalRejected;
        ui::guarded([&] { result = player.play(); });
        nothingMatched = player.nothingMatched();
        return result;
    });
    return ui::setSeams(std::move(unattended));
}

// What the user chose: one value, or the marked ones of the multi-select lookup.
struct Choice {
    QStringList values;
    // Kept apart from values because a confirmed multi-select may hand over an empty list: that
    // prints nothing and exits with 0, while a cancel exits with 1.
    bool cancelled = false;
};

Choice openBasic(module::Module& module, const Options& o)
{
    auto* dlg = qobject_cast<lookup::TF_PesquisaGlobal*>(module.F_PesquisaGlobal.data());
    dlg->Query.setSql(o.sql);
    dlg->ResultField = o.resultField;
    // Asked after setSql(), since the parameter belongs to the statement just set. Word search
    // needs both the parameter and the absence of --single.
    dlg->WordSearch = !o.single && dlg->Query.findParam(QStringLiteral("WordSearch"));
    const QVariant v = dlg->Open();
    if (v.isNull())
        return {{}, true};
    return {{v.toString()}, false};
}

// The word-search lookups: "word" and "word5" (which also takes the order field).
Choice openWordSearch(module::Module& module, const Options& o)
{
    const auto style = o.single ? lookup::WordSearchLookup::pgStyle::pgSingle
                                : lookup::WordSearchLookup::pgStyle::pgWordSearch;
    QVariant v;
    // Only word5 receives the order field, so --order-field changes nothing in the other lookups.
    if (o.kind == u"word")
        v = qobject_cast<lookup::TF_PesquisaGlobal2*>(module.F_PesquisaGlobal2.data())
                ->Open(o.sql, o.resultField, o.defaultField, o.defaultOperator, style);
    else
        v = qobject_cast<lookup::TF_PesquisaGlobal5*>(module.F_PesquisaGlobal5.data())
                ->Open(o.sql, o.resultField, o.defaultField, o.defaultOperator, style, o.orderField);
    if (v.isNull())
        return {{}, true};
    return {{v.toString()}, false};
}

// Nothing when the dialog failed to open.
std::optional<Choice> openMultiSelect(module::Module& module, const Options& o)
{
    auto* dlg = qobject_cast<lookup::TF_PesquisaGlobal5Report*>(module.F_PesquisaGlobal5Report.data());
    // A reference, so the assignments reach the dialog itself. Open() takes no arguments and has
    // to come after them.
    lookup::TParametrosPesquisa& p = dlg->parametrosPesquisa;
    p.Sql = o.sql;
    p.ResultField = o.resultField;
    p.DefaultField = o.defaultField;
    p.DefaultOperator = o.defaultOperator;
    p.nomeCampoAtivo = o.activeField;
    p.utilizaMultiplasSelecao = !o.single;
    std::unique_ptr<QStringList> list = dlg->Open();
    // Asked before the list is judged: a null list means a cancel only once a failure has been
    // ruled out.
    if (dlg->lastOpenFailed())
        return std::nullopt;
    if (!list)
        return Choice{{}, true};
    return Choice{*list, false};
}

std::optional<Choice> openLookup(module::Module& module, const Options& o)
{
    if (o.kind == u"basic")
        return openBasic(module, o);
    if (o.kind == u"word" || o.kind == u"word5")
        return openWordSearch(module, o);
    return openMultiSelect(module, o);
}

// The choice on stdout, one value a line; the exit status: 0 chosen, 1 cancelled, 2 failed.
int reportChoice(const Options& o, const Choice& choice, bool failed, bool nothingMatched)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!o.screenshotDir.isEmpty())
        err << "lookup: " << msg("screenshots in %1").arg(QDir(o.screenshotDir).absolutePath()) << '\n';   // stdout: the choice only
    if (choice.cancelled) {
        // The failed flag matters only beside a cancel: if an error was reported and the user
        // still chose a value, the value is printed and the status is 0. After an error "nothing
        // matched" is left out, as the error's own message is already on stderr. Only a Player
        // sets nothingMatched, so the note needs a script.
        if (!failed && nothingMatched)
            err << "valto-report lookup: " << msg("nothing matched") << '\n';
        return failed ? 2 : 1;
    }
    for (const QString& value : choice.values)
        out << value << '\n';
    return 0;
}

} // namespace

// The order of the locals matters, because they are undone in reverse: first the former seams
// return, then LibExit() runs unless the module is already torn down, then the module goes, and
// last the host connection whose handle it was given. The guards cover the early returns and
// exceptions too.
int lookup(const QStringList& args)
{
    Options o = parse(args);
    applyDemoDefaults(o);
    QTextStream err(stderr);

    // Made absolute so that the path in the environment stays valid if the working directory
    // changes.
    const QString settingsPath = QFileInfo(o.settingsPath).absoluteFilePath();
    qputenv("VALTO_SETTINGS", QFile::encodeName(settingsPath));
    const db::DeploymentSettings settings = db::DeploymentSettings::load(settingsPath);
    refserver::install();
    auto host = host::openHostConnection(settings, QStringLiteral("VALTO_HOST"), o.company);
    host::writeSessionRows(*host, host::moduleSessionRows(settings, 1, o.company));

    module::Module module;
    const ScopeGuard shutdown([&module] {
        if (!module.tornDown())
            module.LibExit();
    });
    module.DBSync(host->handle());
    // What the error dialog would show goes to stderr; the lookup's own outcome decides the status.
    bool failed = false;
    module.application().setExceptionHook([&](const Exception& e) {
        failed = true;
        err << "valto-report lookup: " << e.message() << '\n';
        // reportChoice() writes to stderr through a stream of its own, so this one is emptied at
        // once to keep the messages in order.
        err.flush();
    });

    std::unique_ptr<ui::ModalSeams> previous;
    bool nothingMatched = false;
    if (o.answer)
        previous = playAnswers(o, nothingMatched);
    // Declared after previous, so it runs while previous still holds the former seams. Without
    // --answer nothing was replaced and nothing is put back.
    const ScopeGuard restoreSeams([&previous] {
        if (previous)
            ui::setSeams(std::move(previous));
    });

    std::optional<Choice> choice;
    try {
        choice = openLookup(module, o);
    } catch (const Exception& e) {
        err << "valto-report lookup: " << e.message() << '\n';
        return 2;
    }
    if (!choice)
        return 2;
    return reportChoice(o, *choice, failed, nothingMatched);
}

} // namespace valto::app
