/*
 * Checks how QueryPipeline offers a database query as a source of rows: stepping through them,
 * reading values by field name and giving each column a field type. The fixture builds a small
 * table in a temporary folder and leaves the query closed, so a test that wants rows opens it
 * before it uses the pipeline.
 */
#include "framework/QueryPipeline.h"
#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using valto::framework::QueryPipeline;
using valto::report::FieldType;

namespace {

class QueryPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.setDatabaseName(QStringLiteral("PIPELINE_TEST"));
        db.setParams({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("p.db")),
                      QStringLiteral("CREATE=TRUE")});
        exec(QStringLiteral("create table lote (id integer, nome varchar2(20), peso number(10,2), data date)"));
        // 45352.5 is noon on 1 March 2024 as a day number; the half shows whether the time of day
        // survives. Row 2 is null except for its id.
        exec(QStringLiteral("insert into lote values (1, 'Abate', 10.5, 45352.5), (2, null, null, null)"));
        query.setSql(QStringLiteral("select id, nome, peso, data from lote order by id"));
    }

    void exec(const QString& sql)
    {
        valto::db::Query q(db.databaseName());
        q.setSql(sql);
        q.execSql();
    }

    // Declared first and so destroyed last: the query and the database go before the folder with
    // their file is removed.
    QTemporaryDir dir;
    valto::db::Database db;
    valto::db::Query query{QStringLiteral("PIPELINE_TEST")};
};

TEST_F(QueryPipelineTest, WalksTheRowsAndKeepsTheLastAtEof)
{
    query.open();
    QueryPipeline pipe(query);
    // Moves the cursor off the first row, so that first() has to bring it back.
    query.last();
    pipe.first();
    EXPECT_FALSE(pipe.eof());
    EXPECT_EQ(pipe.value(QStringLiteral("ID")).toInt(), 1);
    EXPECT_EQ(pipe.value(QStringLiteral("nome")).toString(), QStringLiteral("Abate"));
    pipe.next();
    EXPECT_FALSE(pipe.eof());
    EXPECT_EQ(pipe.value(QStringLiteral("id")).toInt(), 2);
    EXPECT_TRUE(pipe.value(QStringLiteral("nome")).isNull());
    EXPECT_TRUE(pipe.value(QStringLiteral("peso")).isNull());
    pipe.next();
    EXPECT_TRUE(pipe.eof());
    EXPECT_EQ(pipe.value(QStringLiteral("id")).toInt(), 2);
}

TEST_F(QueryPipelineTest, AClosedQueryIsAnEmptyPipeline)
{
    QueryPipeline pipe(query);
    pipe.first();
    pipe.next();
    EXPECT_TRUE(pipe.eof());
    EXPECT_TRUE(pipe.value(QStringLiteral("id")).isNull());
    EXPECT_EQ(pipe.fieldType(QStringLiteral("data")), FieldType::Auto);
    // Stepping and reading must not have opened the query.
    EXPECT_FALSE(query.active());
}

TEST_F(QueryPipelineTest, UnknownFieldsReadAsNullAndTypesFollowTheColumns)
{
    query.open();
    QueryPipeline pipe(query);
    pipe.first();
    EXPECT_TRUE(pipe.value(QStringLiteral("no_such_column")).isNull());
    EXPECT_EQ(pipe.fieldType(QStringLiteral("no_such_column")), FieldType::Auto);

    const struct {
        const char* field;
        FieldType type;
    } cases[] = {{"ID", FieldType::Integer}, {"NOME", FieldType::Text}, {"PESO", FieldType::Float},
                 {"DATA", FieldType::DateTime}};
    // The names are in capitals while the table was created in lower case, so the lookup must
    // ignore case.
    for (const auto& c : cases)
        EXPECT_EQ(pipe.fieldType(QString::fromLatin1(c.field)), c.type) << c.field;
    // Dates arrive as days since 1899-12-30 and keep their time of day.
    EXPECT_DOUBLE_EQ(pipe.value(QStringLiteral("data")).toDouble(), 45352.5);
}

} // namespace
