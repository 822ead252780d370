/*
 * Runs an SQL text on a database found by alias, keeps the whole result in one flat array of cells
 * and moves a cursor over it. Calls that depend on the text go through syncSql first, which closes
 * the query and rebuilds the parameters when the lines differ from those last parsed. open then
 * sends the typed text and values, and adopt installs fields, cells and cursor together. An edit
 * works on a copy of the current row, which post writes back to the cells and cancel or close
 * drops.
 */
#include "platform/db/Query.h"

#include "platform/core/Exception.h"
#include "platform/core/StatementClock.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/SqlScanner.h"
#include "platform/db/TypedComparisons.h"

#include <QRegularExpression>

#include <utility>

namespace valto::db {

namespace {
const QString kClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString kOpen = QStringLiteral("Cannot perform this operation on an open dataset");
} // namespace

Query::Query() = default;

Query::Query(const QString& databaseName) : m_databaseName(databaseName) {}

// Takes the query off the database's register, where open put it by address.
Query::~Query()
{
    close();
}

// Setting the alias it already has passes even while open; only a real change needs a closed
// query.
void Query::setDatabaseName(const QString& alias)
{
    if (alias == m_databaseName)
        return;
    if (active())
        throw EDatabaseError(kOpen);
    m_databaseName = alias;
}

void Query::setSql(const QString& text)
{
    // CR LF comes first in the pattern so that the pair counts as one break, not as two with an
    // empty line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line rather than starting another: "a\nb\n" gives a and b.
    // Only one empty line is dropped, and an empty text stays a single empty line.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    m_sql = lines;
    syncSql();
}

// The SQL is a public list that callers edit in place, so changes are noticed on next use.
void Query::syncSql() const
{
    if (m_sql == m_parsedSql)
        return;
    // close must not call syncSql or active itself: m_parsedSql is still the old text here, so the
    // two would call each other without end.
    const_cast<Query*>(this)->close();
    // Recorded before the scan, so a text that fails to scan is not scanned again on each call.
    m_parsedSql = m_sql;
    QStringList names;
    try {
        names = dialect::parameterNames(m_sql.join(u'\n'));
    } catch (const EDatabaseError&) {
        // Unterminated text: no parameters; open reports the error.
    }
    std::vector<std::unique_ptr<Param>> params;
    params.reserve(size_t(names.size()));
    for (const QString& name : names) {
        std::unique_ptr<Param> p;
        // A match moves the old object over, with its value and its old spelling, so references to
        // it stay good. The moved slot is left null, hence the test of old. Parameters whose names
        // are gone are destroyed with the old list.
        for (auto& old : m_params) {
            if (old && old->name().compare(name, Qt::CaseInsensitive) == 0) {
                p = std::move(old);
                break;
            }
        }
        params.push_back(p ? std::move(p) : std::make_unique<Param>(name));
    }
    m_params = std::move(params);
}

int Query::paramCount() const
{
    syncSql();
    return int(m_params.size());
}

// The reference holds until a change of the SQL drops that name.
Param& Query::param(int i)
{
    syncSql();
    if (i < 0 || i >= int(m_params.size()))
        throw EDatabaseError(QStringLiteral("Parameter index out of range: %1").arg(i));
    return *m_params[size_t(i)];
}

Param* Query::findParam(const QString& name)
{
    syncSql();
    for (auto& p : m_params)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param& Query::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// Looked up anew for each open and execSql, so the alias need not exist before then.
Database& Query::resolveDatabase()
{
    Database* db = Database::findByName(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(m_databaseName));
    return *db;
}

namespace {
// The value with the parameter's type, also when null: a server that types its parameters
// needs to know a date from a number of days, and the type of a NULL.
QVariant typedValue(const Param& p)
{
    const QVariant& v = p.value();
    switch (p.dataType()) {
    case FieldType::DateTime:
        return v.isNull() ? QVariant(QMetaType::fromType<valto::DateTime>())
                          : QVariant::fromValue(valto::DateTime(v.toDouble()));
    case FieldType::Float:
        return v.isNull() ? QVariant(QMetaType::fromType<double>()) : v;
    case FieldType::Integer:
        return v.isNull() ? QVariant(QMetaType::fromType<qint64>()) : v;
    case FieldType::Text:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : v;
    default:
        return v;
    }
}
} // namespace

// Values follow m_params, one for each distinct name in order of first appearance: ":a + :b + :a"
// gives two. The caller must have run syncSql. A null that was assigned passes; a parameter never
// assigned throws.
std::vector<QVariant> Query::paramValues() const
{
    std::vector<QVariant> values;
    values.reserve(m_params.size());
    for (const auto& p : m_params) {
        if (!p->isAssigned())
            throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(p->name()));
        values.push_back(typedValue(*p));
    }
    return values;
}

void Query::open()
{
    // Must come before the test of m_active, since a changed text closes the query here and so
    // lets it open again. With the same text an open query keeps its rows, even if parameter
    // values have changed.
    syncSql();
    if (m_active)
        return;
    Database& db = resolveDatabase();
    driver::Connection& conn = db.connection();
    const QString text = typedText();
    const std::vector<QVariant> values = paramValues();
    driver::ResultSet rs;
    {
        // The inner block ends this scope before the rows are adopted, so it spans the server call
        // alone. If the call throws, the query is still closed and unregistered.
        const StatementClock::Scope waiting;
        rs = conn.query(text, values);
    }
    adopt(std::move(rs));
    m_database = &db;
    db.registerDataSet(this);
    // Runs last, so the handler finds the query open, registered and on its first row.
    if (m_afterOpen)
        m_afterOpen(*this);
}

void Query::adopt(driver::ResultSet&& rs)
{
    // Has to precede the move of the cells: it converts some of them in place, and the size of
    // m_fields is the row width for every later lookup.
    buildFields(rs);
    m_cells = std::move(rs.cells);
    m_rowCount = rs.rowCount;
    // An empty result has row -1 with both ends set; otherwise the cursor starts on row 0 with
    // only m_bof set.
    m_row = m_rowCount > 0 ? 0 : -1;
    m_eof = m_rowCount == 0;
    m_bof = true;
    m_active = true;
}

// Comparisons of a column with a quoted or bound text are written with the server's
// conversions, the column types taken from this query's fields as its last open found them or
// as declared.
QString Query::typedText() const
{
    // On a first open m_fields is empty and only declared types can answer.
    const auto typeOf = [this](const QString& name) {
        for (const auto& f : m_fields)
            if (f->fieldName() == name)
                return f->dataType();
        const FieldSettings* s = findSettings(name);
        return s ? s->type : FieldType::Unknown;
    };
    const auto isTextBind = [this](const QString& name) {
        for (const auto& p : m_params)
            if (p->name().compare(name, Qt::CaseInsensitive) == 0)
                return p->dataType() == FieldType::Text;
        return false;
    };
    return dialect::typeQuotedComparisons(m_sql.join(u'\n'), typeOf, isTextBind);
}

void Query::copyRowsInto(Query& into, int first, int end, const QStringList& columns) const
{
    // Every check that throws here comes before `into` is touched, so a bad range or column name
    // leaves it as it was. first equal to end is allowed and gives an open query with no rows.
    checkActive();
    if (first < 0 || end < first || end > m_rowCount)
        throw EDatabaseError(QStringLiteral("Rows %1 to %2 are outside the query's %3").arg(first).arg(end).arg(m_rowCount));
    driver::ResultSet rs;
    std::vector<size_t> from;
    for (const QString& name : columns) {
        const Field* f = findField(name);
        if (!f)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        rs.columns.push_back({f->fieldName(), f->dataType()});
        from.push_back(size_t(f->index()));
    }
    rs.rowCount = end - first;
    // Cell position is row times width plus column: with 5 fields, row 2 and column 3 is cell 13.
    // The posted cells are read, not an edit still in the buffer.
    for (int row = first; row < end; ++row)
        for (size_t c : from)
            rs.cells.push_back(m_cells[size_t(row) * m_fields.size() + c]);
    into.close();
    // Marks the text of `into` as parsed. Otherwise its next active() would see a difference and
    // close it, losing the rows just adopted.
    into.syncSql();
    into.adopt(std::move(rs));
    // Closed with the database, as the rows it was read with.
    if (m_database) {
        into.m_database = m_database;
        m_database->registerDataSet(&into);
    }
}

void Query::buildFields(const driver::ResultSet& rs)
{
    const size_t cols = rs.columns.size();
    std::vector<FieldType> types(cols);
    for (size_t c = 0; c < cols; ++c) {
        // A declared type wins over the one the driver reports.
        const FieldSettings* s = findSettings(rs.columns[c].name);
        types[c] = s && s->type != FieldType::Unknown ? s->type : rs.columns[c].type;
    }
    // Field objects survive a reopen with the same columns, so references to them stay good.
    bool same = m_fields.size() == cols;
    for (size_t c = 0; same && c < cols; ++c)
        same = m_fields[c]->fieldName() == rs.columns[c].name && m_fields[c]->dataType() == types[c];
    if (!same) {
        // From here, references to the old fields are dangling.
        m_fields.clear();
        for (size_t c = 0; c < cols; ++c)
            m_fields.push_back(std::make_unique<Field>(*this, int(c), rs.columns[c].name, types[c]));
    }
    // Numbers stored as integers in float or date-time fields read as floats.
    auto& cells = const_cast<std::deque<QVariant>&>(rs.cells);
    for (size_t c = 0; c < cols; ++c) {
        if (types[c] != FieldType::Float && types[c] != FieldType::DateTime)
            continue;
        // Steps down one column: with 3 columns, column 1 is cells 1, 4, 7 and so on. cols cannot
        // be 0 inside this loop, so the step always advances.
        for (size_t i = c; i < cells.size(); i += cols)
            if (cells[i].typeId() == QMetaType::LongLong)
                cells[i] = QVariant(double(cells[i].toLongLong()));
    }
}

// Leaves rows, fields and cursor of an open query alone, unless syncSql closes it for a changed
// text. The text goes out as written, without the typed comparisons that open adds.
void Query::execSql()
{
    syncSql();
    Database& db = resolveDatabase();
    const QString text = m_sql.join(u'\n');
    const std::vector<QVariant> values = paramValues();
    const StatementClock::Scope waiting;
    db.connection().execute(text, values);
}

void Query::close()
{
    // The edit is dropped before the early return, so a closed query never counts as editing.
    // m_fields is kept on purpose of reuse: typedText reads the column types from it at the next
    // open, and buildFields may keep the objects.
    m_editing = false;
    m_editBuffer.clear();
    if (!m_active)
        return;
    // Cleared before the database is called, so a close that came back from there would return at
    // once.
    m_active = false;
    if (m_database)
        m_database->unregisterDataSet(this);
    m_database = nullptr;
    m_cells.clear();
    // clear alone may keep storage; this asks for a large result's memory back.
    m_cells.shrink_to_fit();
    m_rowCount = 0;
    m_row = -1;
    m_eof = true;
    m_bof = true;
}

void Query::databaseClosing()
{
    // Cleared first so that close does not call back into the register of the database that is
    // closing.
    m_database = nullptr;
    close();
}

// Not a plain getter: if a caller has edited the lines since the open, this call closes the query
// and returns false.
bool Query::active() const
{
    syncSql();
    return m_active;
}

void Query::checkActive() const
{
    if (!active())
        throw EDatabaseError(kClosed);
}

int Query::fieldCount() const
{
    return active() ? int(m_fields.size()) : 0;
}

Field& Query::field(int i)
{
    if (i < 0 || i >= fieldCount())
        throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(i));
    return *m_fields[size_t(i)];
}

// Null means either an unknown name or a closed query, so fieldByName reports "not found" for
// both. With duplicate column names the first one wins.
const Field* Query::findField(const QString& name) const
{
    if (!active())
        return nullptr;
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field* Query::findField(const QString& name)
{
    // as_const picks the const overload; without it this would call itself.
    return const_cast<Field*>(std::as_const(*this).findField(name));
}

const Field& Query::fieldByName(const QString& name) const
{
    if (const Field* f = findField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

Field& Query::fieldByName(const QString& name)
{
    return const_cast<Field&>(std::as_const(*this).fieldByName(name));
}

// Takes effect when fields are next built; fields already open keep their type.
void Query::declareField(const QString& name, FieldType type)
{
    settingsFor(name).type = type;
}

// Parameter values and the alias are not taken over. The new text is noticed by syncSql on the
// next use.
void Query::copyDefinition(const Query& from)
{
    m_sql = from.m_sql;
    m_settings = from.m_settings;
}

// Creates the entry if there is none. A later insertion may move entries, so don't hold the
// reference across another call.
Query::FieldSettings& Query::settingsFor(const QString& name)
{
    return m_settings[name.toUpper()];
}

const Query::FieldSettings* Query::findSettings(const QString& name) const
{
    auto it = m_settings.constFind(name.toUpper());
    return it == m_settings.constEnd() ? nullptr : &*it;
}

// The edit buffer belongs to m_row, so it must be written back before the cursor moves.
void Query::postIfEditing()
{
    if (m_editing)
        post();
}

void Query::first()
{
    checkActive();
    postIfEditing();
    m_row = m_rowCount > 0 ? 0 : -1;
    m_eof = m_rowCount == 0;
    m_bof = true;
}

void Query::last()
{
    checkActive();
    postIfEditing();
    m_row = m_rowCount - 1;
    m_eof = true;
    m_bof = m_rowCount == 0;
}

// With two rows, the first call goes to row 1 and the second stays there and sets m_eof, so a loop
// until eof() sees each row once.
void Query::next()
{
    checkActive();
    postIfEditing();
    // A move that is tried leaves the other end; one that fails marks this end.
    if (m_eof)
        return;
    m_bof = false;
    if (m_row + 1 < m_rowCount)
        ++m_row;
    else
        m_eof = true;
}

void Query::prior()
{
    checkActive();
    postIfEditing();
    if (m_bof)
        return;
    m_eof = false;
    // On row 0 the cursor stays and m_bof is set, the mirror of next.
    if (m_row > 0)
        --m_row;
    else
        m_bof = true;
}

bool Query::eof() const
{
    return !active() || m_eof;
}

bool Query::bof() const
{
    return !active() || m_bof;
}

bool Query::isEmpty() const
{
    return !active() || m_rowCount == 0;
}

int Query::recordCount() const
{
    return active() ? m_rowCount : 0;
}

int Query::recNo() const
{
    return active() && m_rowCount > 0 ? m_row : -1;
}

void Query::setRecNo(int row)
{
    checkActive();
    // Checked before the pending edit is posted, so a bad number leaves the edit open. An empty
    // result refuses every number.
    if (row < 0 || row >= m_rowCount)
        throw EDatabaseError(QStringLiteral("Record number out of range: %1").arg(row));
    postIfEditing();
    m_row = row;
    // Even on the last row, unlike last(), so a loop until eof() still handles the row it starts
    // on.
    m_eof = false;
    m_bof = row == 0;
}

// Returns an invalid QVariant where currentValue would throw on a closed query; the row being
// edited is read from the buffer.
QVariant Query::valueAt(int row, int column) const
{
    if (!active() || row < 0 || row >= m_rowCount || column < 0 || column >= int(m_fields.size()))
        return QVariant();
    if (m_editing && row == m_row)
        return m_editBuffer[size_t(column)];
    return m_cells[size_t(row) * m_fields.size() + size_t(column)];
}

// The column is not checked here and must be within the fields.
QVariant Query::currentValue(int column) const
{
    if (!active())
        throw EDatabaseError(kClosed);
    if (m_editing)
        return m_editBuffer[size_t(column)];
    if (m_row < 0)
        return QVariant();
    return m_cells[size_t(m_row) * m_fields.size() + size_t(column)];
}

void Query::setCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    // Drops only the edit in progress; rows already posted keep their changes until close.
    if (!on)
        cancel();
    m_cachedUpdates = on;
}

void Query::edit()
{
    checkActive();
    if (m_editing)
        return;
    if (!m_cachedUpdates)
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (m_row < 0)
        throw EDatabaseError(QStringLiteral("Cannot edit an empty dataset"));
    const size_t cols = m_fields.size();
    // Copies the current row: with 4 columns, row 2 is cells 8 to 11. A second edit() returns
    // earlier and so keeps the values already entered.
    m_editBuffer.assign(m_cells.begin() + long(size_t(m_row) * cols), m_cells.begin() + long(size_t(m_row + 1) * cols));
    m_editing = true;
}

// Needs no check for an open query, since close clears m_editing.
void Query::post()
{
    if (!m_editing)
        return;
    const size_t cols = m_fields.size();
    std::copy(m_editBuffer.begin(), m_editBuffer.end(), m_cells.begin() + long(size_t(m_row) * cols));
    m_editing = false;
    m_editBuffer.clear();
}

void Query::cancel()
{
    m_editing = false;
    m_editBuffer.clear();
}

void Query::setEditValue(int column, const QVariant& v)
{
    // active() may close the query for a changed text, which also ends the edit, so it has to be
    // asked before m_editing.
    if (!active() || !m_editing)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // Brings the value to the field's type, so the cells hold what a fetch would; a null is stored
    // as given.
    QVariant stored = v;
    if (!v.isNull()) {
        switch (m_fields[size_t(column)]->dataType()) {
        case FieldType::Float:
        case FieldType::DateTime:
            stored = QVariant(v.toDouble());
            break;
        case FieldType::Integer:
            // A double keeps its fraction here instead of being rounded to a whole number.
            stored = v.typeId() == QMetaType::Double ? v : QVariant(v.toLongLong());
            break;
        case FieldType::Text:
            stored = QVariant(v.toString());
            break;
        case FieldType::Blob:
            stored = QVariant(v.toByteArray());
            break;
        case FieldType::Unknown:
            break;
        }
    }
    m_editBuffer[size_t(column)] = stored;
}

} // namespace valto::db
