// The PostgreSQL driver against a throwaway server of its own: catalogue, prepared queries,
// stored procedures, the data relations tree, and servers that refuse or go away.
#include "data/mybdetable.h"
#include "host/db/PostgresDriver.h"
#include "tests/data/DataTestSupport.h"
#include "tests/support/PgServer.h"

namespace {

using datatest::ChildrenOf;
using datatest::Lines;
using testsupport::Dfm;
using testsupport::ErrorOf;
using testsupport::Has;

constexpr const char* kSchema = R"(
create schema sales;
create table sales."Order Items" ("ItemNo" integer primary key, price numeric(15,2) not null, note text,
                                  code char(4), tag varchar(12), at timestamp, flag boolean, id uuid);
create unique index "ByTag" on sales."Order Items" (tag desc, code);
create table parts (partno serial primary key, name varchar(30));
create index parts_name on parts (name);
create view cheap as select partno, name from parts where partno < 10;
insert into parts (name) values ('Fin'), ('Mask');
create function area(w integer) returns integer language sql immutable as $$ select w * w $$;
create function area(w integer, h integer) returns integer language sql immutable as $$ select w * h $$;
create function area(r double precision) returns double precision language sql immutable as $$ select 3.14159 * r * r $$;
create function sales.split(total numeric, parts integer, out share numeric, inout rest integer)
  language plpgsql as $$ begin share := total / parts; rest := rest + 1; end $$;
create procedure sales.touch(in n integer, out m integer) language plpgsql as $$ begin m := n + 1; end $$;
create function "Parts Named"(pattern text) returns setof parts language sql stable as
  $$ select * from parts where name like pattern $$;
create function pairs(n integer) returns table (a integer, b text) language sql as $$ select n, 'x' $$;
)";

class Postgres : public datatest::DataTest {
protected:
    static void SetUpTestSuite() {
        server = new testsupport::PgServer;
        if (server->Running()) {
            bool ok = false;
            const std::string out = server->Sql(kSchema, &ok);
            if (!ok) ADD_FAILURE() << out;
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        datatest::DataTest::SetUp();
        if (server->Running()) {
            ASSERT_EQ(dbe::Engine().AddAlias("PG", "POSTGRESQL", "PATH:" + server->Uri(), false), 0);
        }
    }
    void TearDown() override {
        dbe::Engine().DeleteAlias("PG");
        datatest::DataTest::TearDown();
    }
    std::shared_ptr<dbe::TDatabaseHandle> Db() { return dbe::Engine().OpenDatabase("PG", nullptr); }

    static testsupport::PgServer* server;
};
testsupport::PgServer* Postgres::server = nullptr;

std::string Names(const std::vector<dbe::TColumn>& columns) {
    std::string text;
    for (const dbe::TColumn& c : columns)
        text += c.name + ":" + dbe::FieldTypeName(c.type) + ":" + std::to_string(c.size) + (c.required ? "!" : "") + " ";
    return text;
}

TEST_F(Postgres, TablesFieldsIndexesAndTheCatalogueLists) {
    PG_SERVER_OR_SKIP(*server);
    auto db = Db();
    std::vector<std::string> tables;
    for (const dbe::TTableInfo& t : db->Tables(false)) tables.push_back(t.name + "/" + t.type);
    EXPECT_EQ(tables, (std::vector<std::string>{"cheap/VIEW", "parts/TABLE", "sales.Order Items/TABLE"}));
    size_t system = 0;
    for (const dbe::TTableInfo& t : db->Tables(true)) system += t.system && t.name == "pg_class";
    EXPECT_EQ(system, 1u);

    // Quoted names with capitals and blanks, schema-qualified, or found with case ignored.
    const std::string items = Names(db->Fields("sales.\"Order Items\""));
    EXPECT_EQ(items, "ItemNo:ftInteger:0! price:ftBCD:2! note:ftMemo:0 code:ftString:4 tag:ftString:12 "
                     "at:ftDateTime:0 flag:ftBoolean:0 id:ftGuid:38 ");
    EXPECT_EQ(Names(db->Fields("SALES.ORDER ITEMS")), items);
    EXPECT_EQ(Names(db->Fields("PARTS.DB")), "partno:ftAutoInc:0! name:ftString:30 ");
    EXPECT_THROW(db->Fields("nosuch"), vcl::EDBEngineError);

    std::vector<std::string> indexes;
    for (const dbe::TIndexInfo& i : db->Indexes("sales.\"Order Items\""))
        indexes.push_back(i.name + "=" + i.FieldsText() + (i.primary ? " primary" : "") + (i.unique ? " unique" : "") +
                          (i.descending ? " desc" : ""));
    EXPECT_EQ(indexes, (std::vector<std::string>{"=ItemNo primary unique", "ByTag=tag;code unique desc"}));
    EXPECT_TRUE(db->Indexes("cheap").empty());

    // The catalogue datasets read the same lists; the numeric's precision and scale show there.
    tavrin::RegisterCatalogueDatasets();
    tavrin::TFieldList fields(nullptr);
    fields.SetDatabaseName("PG");
    fields.SetTableName("sales.\"Order Items\"");
    fields.Open();
    ASSERT_TRUE(fields.Next());
    EXPECT_EQ(fields.FieldByName("NAME")->AsString(), "price");
    EXPECT_EQ(fields.FieldByName("UNITS1")->AsInteger(), 15);
    EXPECT_EQ(fields.FieldByName("UNITS2")->AsInteger(), 2);
    tavrin::TSPList procs(nullptr);
    procs.SetDatabaseName("PG");
    procs.Open();
    std::string listed;
    for (bool row = procs.First(); row; row = procs.Next()) listed += procs.FieldByName("NAME")->AsString() + " ";
    EXPECT_EQ(listed, "Parts Named area pairs sales.split sales.touch ");
}

TEST_F(Postgres, ManyTablesAreDescribedInAFewMessages) {
    PG_SERVER_OR_SKIP(*server);
    std::string sql = "create schema many;";
    for (int i = 0; i < 300; ++i) sql += "create table many.t" + std::to_string(i) + " (id integer primary key, v text);";
    bool ok = false;
    ASSERT_EQ(server->Sql(sql, &ok), "");
    auto db = Db();
    const uint64_t before = dbe::PostgresRoundTrips();
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(db->Fields("many.t" + std::to_string(i)).size(), 2u);
        ASSERT_EQ(db->Indexes("many.t" + std::to_string(i)).size(), 1u);
    }
    // the relation list, then two batches
    EXPECT_LE(dbe::PostgresRoundTrips() - before, 4u);
    server->Sql("drop schema many cascade;");
}

TEST_F(Postgres, QueriesArePreparedOnTheServerAndNeverWrite) {
    PG_SERVER_OR_SKIP(*server);
    auto db = Db();
    const dbe::TPrepared p =
        db->PrepareQuery("select partno, name, 'a:b' as \"x::y\" from parts\n-- :ignored\nwhere partno > :Low and name <> :Name "
                         "and partno < :low::integer + 5");
    EXPECT_EQ(p.ParamNames(), (std::vector<std::string>{"Low", "Name"}));
    ASSERT_EQ(p.params.size(), 2u);
    EXPECT_EQ(p.params[0].type, dbe::ftInteger);
    EXPECT_EQ(p.params[1].type, dbe::ftString);
    EXPECT_EQ(Names(p.columns), "partno:ftInteger:0 name:ftString:30 x::y:ftMemo:0 ");

    EXPECT_THROW(db->PrepareQuery("select nothing from nowhere"), vcl::EDBEngineError);
    const dbe::TPrepared update = db->PrepareQuery("update parts set name = :n where partno = :id");
    EXPECT_EQ(update.ParamNames(), (std::vector<std::string>{"n", "id"}));
    EXPECT_TRUE(update.columns.empty());
    EXPECT_EQ(db->Fields("parts").size(), 2u);
}

TEST_F(Postgres, StoredProceduresWithOverloadsOutParamsAndResultSets) {
    PG_SERVER_OR_SKIP(*server);
    auto db = Db();
    auto params = [](const dbe::TPrepared& p) {
        std::string text;
        for (const dbe::TParamDesc& d : p.params)
            text += d.name + ":" + dbe::FieldTypeName(d.type) + ":" + dbe::ParamDirectionName(d.direction) + " ";
        return text;
    };
    using dbe::TParamDesc;
    EXPECT_EQ(params(db->PrepareProc("area", {{"w", dbe::ftInteger, dbe::pdInput}})),
              "Result:ftInteger:ptResult w:ftInteger:ptInput ");
    EXPECT_EQ(params(db->PrepareProc("AREA", {{"w", dbe::ftSmallint, dbe::pdInput}, {"h", dbe::ftUnknown, dbe::pdInput}})),
              "Result:ftInteger:ptResult w:ftInteger:ptInput h:ftInteger:ptInput ");
    EXPECT_EQ(params(db->PrepareProc("area", {{"r", dbe::ftFloat, dbe::pdInput}})),
              "Result:ftFloat:ptResult r:ftFloat:ptInput ");
    EXPECT_EQ(params(db->PrepareProc("area(integer, integer)")), "Result:ftInteger:ptResult w:ftInteger:ptInput h:ftInteger:ptInput ");
    EXPECT_THROW(db->PrepareProc("area"), vcl::EDBEngineError);  // three overloads, nothing to choose by
    EXPECT_THROW(db->PrepareProc("split"), vcl::EDBEngineError);  // not on the search path

    EXPECT_EQ(params(db->PrepareProc("sales.split")),
              "total:ftBCD:ptInput parts:ftInteger:ptInput share:ftBCD:ptOutput rest:ftInteger:ptInputOutput ");
    EXPECT_EQ(params(db->PrepareProc("Sales.Touch")), "n:ftInteger:ptInput m:ftInteger:ptOutput ");

    const dbe::TPrepared named = db->PrepareProc("\"Parts Named\"");
    EXPECT_EQ(params(named), "pattern:ftString:ptInput ");
    EXPECT_EQ(Names(named.columns), "partno:ftAutoInc:0! name:ftString:30 ");
    const dbe::TPrepared pairs = db->PrepareProc("pairs");
    EXPECT_EQ(params(pairs), "n:ftInteger:ptInput ");
    EXPECT_EQ(Names(pairs.columns), "a:ftInteger:0 b:ftMemo:0 ");
    EXPECT_THROW(db->PrepareProc("\"parts named\""), vcl::EDBEngineError);  // quoted: case counts
}

// The example form over the sample database, once in SQLite and once loaded into the server.
TEST_F(Postgres, TheExampleFormGivesTheSameTreeOverBothDrivers) {
    PG_SERVER_OR_SKIP(*server);
    bool ok = false;
    server->Sql("create database dbdemos;", &ok);
    ASSERT_TRUE(ok);
    const testsupport::Outcome load = testsupport::RunShell(
        "PSQL=" + testsupport::PgServer::BinDir() + "/psql " + TAVRIN_SOURCE_DIR "/examples/sampledb/load-postgres.sh '" +
            server->Uri("dbdemos") + "'",
        home.File("load.err"));
    ASSERT_EQ(load.status, 0) << load.out << testsupport::ReadFile(home.File("load.err"));
    const std::string form = testsupport::ReadFile(TAVRIN_SOURCE_DIR "/examples/CustomerOrders.dfm");
    std::string sqlite = testsupport::ReadFile(TAVRIN_SOURCE_DIR "/examples/sampledb/dbdemos.sql");
    AddDatabase(sqlite, "DBDEMOS");
    const Lines overSqlite = Relations(Load(form));
    dbe::Engine().CloseDatabases();
    dbe::Engine().DeleteAlias("DBDEMOS");
    ASSERT_EQ(dbe::Engine().AddAlias("DBDEMOS", "POSTGRESQL", "PATH:" + server->Uri("dbdemos"), true), 0);
    const Lines overServer = Relations(Load(form));
    // The server folds unquoted names to lower case; the SQLite tree cannot prepare the procedure.
    ASSERT_EQ(overSqlite.size() + 8, overServer.size());
    for (size_t i = 0; i + 1 < overSqlite.size(); ++i)
        EXPECT_TRUE(vcl::SameText(overSqlite[i], overServer[i])) << overSqlite[i] << " | " << overServer[i];
    EXPECT_EQ(ChildrenOf(overServer, "CustomerOrdersProc : TStoredProc;").back(), "Fields");
    EXPECT_EQ(ChildrenOf(overServer, "Params", 2), (Lines{"cust : Float"}));
    EXPECT_EQ(ChildrenOf(overServer, "Fields", 2), (Lines{"orderno", "saledate", "amountpaid"}));
}

TEST_F(Postgres, RefusedLoginsAndServersThatGoAway) {
    PG_SERVER_OR_SKIP(*server);
    // A login the server refuses names the alias and the server; no password is kept.
    EXPECT_THROW(dbe::CheckedPostgresUri("postgresql://me:secret@localhost/db"), vcl::EDBEngineError);
    std::string uri = server->Uri();
    uri.replace(uri.find("tavrin@"), 7, "nobody@");
    ASSERT_EQ(dbe::Engine().AddAlias("REFUSED", "POSTGRESQL", "PATH:" + uri, false), 0);
    const std::string refused = ErrorOf<vcl::EDBEngineError>([] { dbe::Engine().OpenDatabase("REFUSED", nullptr); });
    EXPECT_TRUE(Has(refused, "alias REFUSED"));
    EXPECT_TRUE(Has(refused, "role \"nobody\" does not exist"));

    // A form's TDatabase never names a server itself; picking the user's alias it reaches the
    // server with the alias's settings, whatever parameters it stores beside.
    const std::string stored = "    Params.Strings = (\n      'SERVER NAME=" + server->SocketDir() + "'\n      'PORT=" +
                               std::to_string(server->Port()) + "'\n      'USER NAME=tavrin'\n      'STATEMENT TIMEOUT=0'\n"
                               "      'PASSWORD=kept')\n  end\n  object T: TTable\n    DatabaseName = 'Local'\n"
                               "    TableName = 'parts'\n  end\nend\n";
    EXPECT_TRUE(Has(ErrorOf<vcl::EDBEngineError>([&] {
                        Relations(Load("object Form1: TForm1\n  object Db: TDatabase\n    DatabaseName = 'Local'\n"
                                       "    DriverName = 'POSTGRESQL'\n" + stored));
                    }),
                    "only through your own aliases"));
    vcl::TComponent* aliased = Load("object Form1: TForm1\n  object Db: TDatabase\n    DatabaseName = 'Local'\n"
                                    "    AliasName = 'PG'\n" + stored);
    EXPECT_EQ(ChildrenOf(Relations(aliased), "Index List"), (Lines{"Primary : partno", "parts_name : name"}));

    // A server stopped in the middle of a report: the query gets its fixed node; the table
    // after it cannot open and ends the run with an error naming alias and server.
    testsupport::PgServer own;
    ASSERT_TRUE(own.Running()) << own.Why();
    own.Sql("create table t (x integer primary key);");
    ASSERT_EQ(dbe::Engine().AddAlias("GOING", "POSTGRESQL", "PATH:" + own.Uri(), false), 0);
    vcl::TComponent* form = Load(datatest::Form({Dfm("object Q: TQuery", {"DatabaseName = 'GOING'", datatest::Sql({"select x from t"})}),
                                                  Dfm("object T: TTable", {"DatabaseName = 'GOING'", "TableName = 't'"})}));
    auto db = dbe::Engine().OpenDatabase("GOING", form);  // connected; nothing described yet
    own.Stop();
    const std::string gone = ErrorOf<vcl::EDBEngineError>([&] { Relations(form); });
    EXPECT_TRUE(Has(gone, "alias GOING"));
    EXPECT_TRUE(Has(gone, own.SocketDir()));
    EXPECT_THROW(db->PrepareQuery("select 1"), vcl::EDBEngineError);
    const Lines tree =
        Relations(Load(datatest::Form({Dfm("object Q: TQuery", {"DatabaseName = 'GOING'", datatest::Sql({"select x from t"})})})));
    EXPECT_EQ(ChildrenOf(tree, "Q : TQuery;").back(), "Could not Prepare Query");
}

}  // namespace
