// Recordsets: reading typed values, writing rows back, requery, and which
// recordsets take writes.
#include <gtest/gtest.h>

#include "AdoTestUtil.h"
#include "platform/ado/ADODB.h"
#include "platform/ado/BigAlloc.h"
#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif
#ifdef QV_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace adotest;
using ado::ColumnKind;
using ado::Recordset;

namespace {

class RecordsetTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TADOConnection> Db;

    void SetUp() override
    {
        Db = CreateDb(Dir.filePath(QStringLiteral("r.db")), QString(),
                      {QStringLiteral("CREATE TABLE OBJ_PAYMENTS (id CHAR(38) NOT NULL, id_session CHAR(38), "
                                      "paymentdate DATETIME, suma INTEGER CHECK (suma >= 0), paid BOOLEAN, "
                                      "reglament MEMO, signname VARCHAR(255) DEFAULT 'нет')"),
                       QStringLiteral("CREATE TABLE OBJ_SESSIONS (id CHAR(38), pnumber INTEGER, pdate DATETIME)"),
                       QStringLiteral("CREATE TABLE LNK_SESSIONS_DECISIONS (id CHAR(38), id_session CHAR(38), "
                                      "id_decision CHAR(38))")});
    }
};

TEST_F(RecordsetTest, InsertUpdateDeleteRoundTrip)
{
    auto rs = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_PAYMENTS"));
    ASSERT_TRUE(rs->Updatable());
    EXPECT_EQ(rs->BaseTable(), QStringLiteral("OBJ_PAYMENTS"));
    EXPECT_EQ(rs->ColumnCount(), 7);
    const int id = rs->FindColumn(QStringLiteral("ID")), date = rs->FindColumn(QStringLiteral("paymentdate")),
              suma = rs->FindColumn(QStringLiteral("suma")), paid = rs->FindColumn(QStringLiteral("paid")),
              sign = rs->FindColumn(QStringLiteral("signname"));
    EXPECT_EQ(rs->Column(id).Size, 38);
    EXPECT_EQ(rs->Column(date).Kind, ColumnKind::DateTime);
    EXPECT_EQ(rs->Column(paid).Kind, ColumnKind::Boolean);

    const TDateTime when = EncodeDate(2024, 1, 15) + EncodeTime(10, 30, 0, 0);
    std::vector<Variant> v(7);
    v[size_t(id)] = QStringLiteral("{A}");
    v[size_t(date)] = when;
    v[size_t(suma)] = 150;
    v[size_t(paid)] = true;
    const quint64 g0 = rs->Generation();
    EXPECT_EQ(rs->InsertRow(0, v), 0);
    v[size_t(id)] = QStringLiteral("{B}");
    v[size_t(date)] = 0.0;  // 30.12.1899 is a date, not NULL
    v[size_t(paid)] = VarNull();
    EXPECT_EQ(rs->InsertRow(0, v), 0);  // before the first one
    EXPECT_GT(rs->Generation(), g0);
    ASSERT_EQ(rs->RowCount(), 2);

    // typed values, the default the database gave, and the keys
    EXPECT_EQ(rs->Value(1, id).toString(), QStringLiteral("{A}"));
    EXPECT_EQ(rs->Value(1, date).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(rs->Value(1, date).toDouble(), when);
    EXPECT_EQ(rs->Text(1, date), QStringLiteral("15.01.2024 10:30:00"));
    EXPECT_EQ(rs->Value(1, paid), Variant(true));
    EXPECT_EQ(rs->Value(1, suma).typeId(), QMetaType::LongLong);
    EXPECT_EQ(rs->Value(1, sign).toString(), QStringLiteral("нет"));
    EXPECT_FALSE(rs->IsNull(0, date));
    EXPECT_DOUBLE_EQ(rs->Value(0, date).toDouble(), 0.0);
    EXPECT_TRUE(rs->IsNull(0, paid));
    const ado::RowKey keyA = rs->Key(1);
    EXPECT_EQ(rs->FindKey(keyA), 1);

    // the rows are in the file
    EXPECT_EQ(Query(Db.get(), QStringLiteral("SELECT id, paymentdate, suma, paid FROM OBJ_PAYMENTS ORDER BY id")),
              QStringLiteral("{A}|15.01.2024 10:30:00|150|1,{B}|30.12.1899|150|"));

    std::vector<Variant> u(7);
    u[size_t(suma)] = QStringLiteral("200");
    u[size_t(date)] = QStringLiteral("01.02.2024");
    rs->UpdateRow(1, u);
    EXPECT_EQ(rs->Value(1, suma), Variant(qlonglong(200)));
    EXPECT_EQ(rs->Text(1, date), QStringLiteral("01.02.2024"));
    EXPECT_EQ(rs->Value(1, id).toString(), QStringLiteral("{A}"));  // unassigned: unchanged

    rs->DeleteRow(0);
    ASSERT_EQ(rs->RowCount(), 1);
    EXPECT_EQ(rs->FindKey(keyA), 0);
    // the engine hands the deleted row's rowid out again: the key finds the new row
    const ado::RowKey keyB = rs->Key(0) + 1;
    EXPECT_EQ(rs->FindKey(keyB), -1);
    v[size_t(id)] = QStringLiteral("{C}");
    EXPECT_EQ(rs->InsertRow(0, v), 0);
    EXPECT_EQ(rs->FindKey(rs->Key(0)), 0);
    EXPECT_EQ(rs->FindKey(keyA), 1);
    rs->DeleteRow(0);
    EXPECT_EQ(Query(Db.get(), QStringLiteral("SELECT id, suma FROM OBJ_PAYMENTS")), QStringLiteral("{A}|200"));
}

TEST_F(RecordsetTest, RefusedWritesLeaveTheRowsUnchanged)
{
    Db->Execute(QStringLiteral("INSERT INTO OBJ_PAYMENTS (id, suma) VALUES (\"{A}\", 5)"));
    auto rs = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_PAYMENTS"));
    const int id = rs->FindColumn(QStringLiteral("id")), suma = rs->FindColumn(QStringLiteral("suma")),
              date = rs->FindColumn(QStringLiteral("paymentdate"));
    const quint64 g = rs->Generation();
    auto expectRefused = [&](auto&& write, const char* engineText) {
        try {
            write();
            ADD_FAILURE() << "accepted: " << engineText;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(engineText))) << e.what();
        }
    };
    std::vector<Variant> noKey(7);
    noKey[size_t(suma)] = 1;
    expectRefused([&] { rs->InsertRow(1, noKey); }, "NOT NULL");
    std::vector<Variant> negative(7);
    negative[size_t(suma)] = -1;
    expectRefused([&] { rs->UpdateRow(0, negative); }, "CHECK");
    std::vector<Variant> badDate(7);
    badDate[size_t(date)] = QStringLiteral("31.02.2024");
    expectRefused([&] { rs->UpdateRow(0, badDate); }, "paymentdate");

    EXPECT_EQ(rs->RowCount(), 1);
    EXPECT_EQ(rs->Generation(), g);
    EXPECT_EQ(rs->Value(0, suma), Variant(qlonglong(5)));
    EXPECT_EQ(rs->Value(0, id).toString(), QStringLiteral("{A}"));
    EXPECT_EQ(Query(Db.get(), QStringLiteral("SELECT id, suma FROM OBJ_PAYMENTS")), QStringLiteral("{A}|5"));

    // a row removed behind the recordset's back cannot be updated
    Db->Execute(QStringLiteral("DELETE * FROM OBJ_PAYMENTS"));
    std::vector<Variant> fine(7);
    fine[size_t(suma)] = 7;
    EXPECT_THROW(rs->UpdateRow(0, fine), EDatabaseError);
}

TEST_F(RecordsetTest, RequeryRefreshesTheSharedObject)
{
    auto rs = Recordset::Open(Db.get(), QStringLiteral("SELECT * FROM OBJ_SESSIONS WHERE  pnumber > '1' ORDER BY pnumber"));
    EXPECT_TRUE(rs->Updatable());
    EXPECT_EQ(rs->RowCount(), 0);
    std::shared_ptr<Recordset> sameObject = rs;
    for (int n : {1, 2, 5}) Db->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS (id, pnumber) VALUES (\"{%1}\", %1)").arg(n));
    const quint64 g = rs->Generation();
    sameObject->Requery();
    EXPECT_GT(rs->Generation(), g);
    EXPECT_EQ(Rows(rs), QStringLiteral("{2}|2|,{5}|5|"));
    // a filter recordset takes writes too; the new row shows where it was put
    std::vector<Variant> v(3);
    v[0] = QStringLiteral("{9}");
    v[1] = 9;
    EXPECT_EQ(rs->InsertRow(rs->RowCount(), v), 2);
    EXPECT_EQ(Query(Db.get(), QStringLiteral("SELECT MAX(pnumber) FROM OBJ_SESSIONS")), QStringLiteral("9"));
}

TEST_F(RecordsetTest, RequeryKeepsRowsOnlyWhileNothingCanHaveChanged)
{
    auto rs = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"));
    quint64 g = rs->Generation();
    rs->Requery();   // nothing written since: the rows are kept
    EXPECT_EQ(rs->Generation(), g);

    // Undone by a rollback: the counter of changes does not shrink, the rows must go.
    Db->BeginTrans();
    Db->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS (id, pnumber) VALUES (\"{1}\", 1)"));
    rs->Requery();
    EXPECT_EQ(rs->RowCount(), 1);
    Db->RollbackTrans();
    rs->Requery();
    EXPECT_EQ(rs->RowCount(), 0);

    // Written through another connection to the same file.
    auto other = OpenDb(Dir.filePath(QStringLiteral("r.db")));
    other->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS (id, pnumber) VALUES (\"{2}\", 2)"));
    g = rs->Generation();
    rs->Requery();
    EXPECT_GT(rs->Generation(), g);
    EXPECT_EQ(rs->RowCount(), 1);
}

TEST_F(RecordsetTest, OnlyPlainOneTableQueriesTakeWrites)
{
    Db->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS VALUES (\"{S}\", 1, DateValue('15.01.2024'))"));
    Db->Execute(QStringLiteral("INSERT INTO LNK_SESSIONS_DECISIONS VALUES (\"{L}\", \"{S}\", \"{D}\")"));
    auto join = Recordset::Open(Db.get(), QStringLiteral("SELECT* FROM OBJ_SESSIONS INNER JOIN LNK_SESSIONS_DECISIONS ON "
                                                         "OBJ_SESSIONS.id=LNK_SESSIONS_DECISIONS.id_session"));
    EXPECT_FALSE(join->Updatable());
    EXPECT_EQ(join->Column(0).Name, QStringLiteral("OBJ_SESSIONS.id"));
    EXPECT_EQ(join->Column(3).Name, QStringLiteral("LNK_SESSIONS_DECISIONS.id"));
    EXPECT_EQ(join->FindColumn(QStringLiteral("id")), 0);
    EXPECT_EQ(join->FindColumn(QStringLiteral("lnk_sessions_decisions.id")), 3);
    EXPECT_EQ(join->Value(0, join->FindColumn(QStringLiteral("id_decision"))).toString(), QStringLiteral("{D}"));
    EXPECT_EQ(join->Column(join->FindColumn(QStringLiteral("pdate"))).Kind, ColumnKind::DateTime);
    EXPECT_EQ(join->Key(0), 0);
    EXPECT_THROW(join->InsertRow(0, {}), EDatabaseError);

    auto executed = Db->Execute(QStringLiteral("SELECT * FROM OBJ_SESSIONS"));
    EXPECT_FALSE(executed->Updatable());
    EXPECT_THROW(executed->DeleteRow(0), EDatabaseError);

    // a computed column is read-only inside an updatable recordset
    auto mixed = Recordset::Open(Db.get(), QStringLiteral("SELECT id, pnumber * 10 AS big FROM OBJ_SESSIONS"));
    ASSERT_TRUE(mixed->Updatable());
    EXPECT_TRUE(mixed->Column(0).Writable);
    EXPECT_FALSE(mixed->Column(1).Writable);
    EXPECT_EQ(mixed->Column(1).Kind, ColumnKind::Integer);
    EXPECT_THROW(mixed->UpdateRow(0, {Variant(), Variant(5)}), EDatabaseError);
    mixed->UpdateRow(0, {Variant(QStringLiteral("{T}")), Variant(10)});  // unchanged computed value passes
    EXPECT_EQ(Rows(mixed), QStringLiteral("{T}|10"));

    // opening a statement that yields no rows does not run it
    EXPECT_THROW(Recordset::Open(Db.get(), QStringLiteral("DELETE * FROM OBJ_SESSIONS")), EDatabaseError);
    EXPECT_EQ(Query(Db.get(), QStringLiteral("SELECT COUNT(*) FROM OBJ_SESSIONS")), QStringLiteral("1"));
}

TEST_F(RecordsetTest, RecordsetOnItsOwnConnection)
{
    Db->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS VALUES (\"{S}\", 3, 45306)"));
    auto rs = Recordset::OpenWithConnectionString(Db->ConnectionString(), QStringLiteral("SELECT pnumber, pdate FROM OBJ_SESSIONS"));
    ASSERT_NE(rs->Connection(), Db.get());
    EXPECT_FALSE(rs->Updatable());
    EXPECT_EQ(Rows(rs), QStringLiteral("3|15.01.2024"));
    Db->Close();
    EXPECT_NO_THROW(rs->Requery());  // its own connection stays open
    EXPECT_THROW(Recordset::OpenWithConnectionString(ConnString(Dir.filePath(QStringLiteral("none.db"))),
                                                     QStringLiteral("SELECT 1")),
                 EDatabaseError);
}

TEST_F(RecordsetTest, ClosedOrDestroyedConnectionRaises)
{
    auto rs = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"));
    Db->Close();
    EXPECT_THROW(rs->Requery(), EDatabaseError);
    EXPECT_THROW(rs->InsertRow(0, {Variant(QStringLiteral("{x}"))}), EDatabaseError);
    Db.reset();
    EXPECT_EQ(rs->Connection(), nullptr);
    EXPECT_THROW(rs->Requery(), EDatabaseError);
    EXPECT_THROW(Recordset::OpenTable(nullptr, QStringLiteral("OBJ_SESSIONS")), EDatabaseError);
}

}  // namespace

// A recordset opened for a dataset reads its first rows at once and the rest
// when something asks for them; datasets over it behave as over rows read whole.
class LazyRowsTest : public RecordsetTest {
protected:
    void SetUp() override
    {
        RecordsetTest::SetUp();
        Db->BeginTrans();
        for (int i = 1; i <= 100; ++i)
            Db->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS VALUES (\"{S%1}\", %2, %3)").arg(i).arg(i).arg(45000 + i));
        Db->CommitTrans();
    }
    TADOTable* Sessions()
    {
        auto* t = new TADOTable(&Owner);
        t->SetConnection(Db.get());
        t->SetTableName(QStringLiteral("OBJ_SESSIONS"));
        t->Open();
        return t;
    }
    TComponent Owner;
};

TEST_F(LazyRowsTest, RecordsetReadsTheRestWhenAskedAndAnewWhenTheDatabaseChanged)
{
    auto rs = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"));
    const int n = rs->FindColumn(QStringLiteral("pnumber"));
    EXPECT_FALSE(rs->AllRowsRead());
    EXPECT_TRUE(rs->RowsAtLeast(1));
    EXPECT_EQ(rs->Value(0, n).toInt(), 1);
    EXPECT_FALSE(rs->AllRowsRead());
    const quint64 g = rs->Generation();
    EXPECT_EQ(rs->Value(80, n).toInt(), 81);
    EXPECT_TRUE(rs->AllRowsRead());
    EXPECT_EQ(rs->RowCount(), 100);
    EXPECT_EQ(rs->Generation(), g);   // the same rows, only more of them

    // A sorted statement tells whether it has rows without sorting them.
    auto sorted = Recordset::Open(Db.get(), QStringLiteral("SELECT * FROM OBJ_SESSIONS ORDER BY pnumber DESC"));
    EXPECT_FALSE(sorted->AllRowsRead());
    EXPECT_TRUE(sorted->RowsAtLeast(1));
    EXPECT_FALSE(sorted->AllRowsRead());
    EXPECT_EQ(sorted->Value(0, n).toInt(), 100);
    EXPECT_EQ(sorted->RowCount(), 100);
    auto none = Recordset::Open(Db.get(), QStringLiteral("SELECT * FROM OBJ_SESSIONS WHERE pnumber > 500 ORDER BY pnumber"));
    EXPECT_FALSE(none->RowsAtLeast(1));
    EXPECT_EQ(none->RowCount(), 0);

    // Written between the first rows and the rest: the rows are read anew, whole.
    auto later = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"));
    const quint64 g2 = later->Generation();
    Db->Execute(QStringLiteral("DELETE * FROM OBJ_SESSIONS WHERE pnumber <= 10"));
    EXPECT_EQ(later->RowCount(), 90);
    EXPECT_EQ(later->Value(0, n).toInt(), 11);
    EXPECT_NE(later->Generation(), g2);

    // A computed column's kind is known before its rows are all read.
    auto computed = Recordset::Open(Db.get(), QStringLiteral("SELECT id, pnumber * 2 AS twice FROM OBJ_SESSIONS ORDER BY id"));
    EXPECT_EQ(computed->Column(1).Kind, ColumnKind::Integer);
}

TEST_F(LazyRowsTest, DatasetNavigatesFiltersLocatesAndWritesBeforeItsRowsAreRead)
{
    TADOTable* t = Sessions();
    EXPECT_FALSE(t->Recordset()->AllRowsRead());
    EXPECT_FALSE(t->Eof());
    EXPECT_EQ(t->FieldByName(QStringLiteral("pnumber"))->AsInteger(), 1);
    const TBookmark first = t->GetBookmark();
    EXPECT_FALSE(t->Recordset()->AllRowsRead());
    EXPECT_EQ(t->RecordCount(), 100);
    t->Last();
    EXPECT_EQ(t->FieldByName(QStringLiteral("pnumber"))->AsInteger(), 100);
    t->GotoBookmark(first);
    EXPECT_EQ(t->RecNo(), 1);

    // A filter nothing watches is applied when the dataset is looked at.
    TADOTable* f = Sessions();
    f->SetFilter(QStringLiteral("pnumber = 77"));
    f->SetFiltered(true);
    EXPECT_FALSE(f->Recordset()->AllRowsRead());
    EXPECT_FALSE(f->Eof());
    EXPECT_TRUE(f->Bof());
    EXPECT_EQ(f->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("{S77}"));
    EXPECT_EQ(f->RecordCount(), 1);
    f->SetFilter(QStringLiteral("pnumber = 1000"));
    f->Requery();
    EXPECT_TRUE(f->Eof());
    EXPECT_TRUE(f->IsEmpty());
    EXPECT_EQ(f->RecNo(), -1);

    // Locate and writes reach the rows not read yet.
    TADOTable* w = Sessions();
    EXPECT_TRUE(w->Locate(QStringLiteral("pnumber"), 60));
    EXPECT_EQ(w->RecNo(), 60);
    TADOTable* a = Sessions();
    a->Append();
    a->FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("{NEW}"));
    a->FieldByName(QStringLiteral("pnumber"))->SetAsInteger(101);
    a->Post();
    EXPECT_EQ(a->RecordCount(), 101);
    EXPECT_EQ(Query(Db.get(), QStringLiteral("SELECT COUNT(*) FROM OBJ_SESSIONS")), QStringLiteral("101"));
    a->Last();
    EXPECT_EQ(a->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("{NEW}"));
}

TEST_F(LazyRowsTest, EqualitySetFilterFindsItsRowsThroughAnIndexThatFollowsWrites)
{
    TADOTable* t = Sessions();
    TDataSource shown;   // a control follows the dataset: the view is made at once
    shown.SetDataSet(t);
    auto ids = [&]() {
        QStringList out;
        for (t->First(); !t->Eof(); t->Next()) out << t->FieldByName(QStringLiteral("id"))->AsString();
        return out.join(QLatin1Char(','));
    };
    // Case does not matter; rows come in table order whatever the order of the values.
    t->SetFilter(QStringLiteral("(id = '{s90}' AND pnumber = 90) OR id = '{S7}' OR (id = '{S12}')"));
    EXPECT_FALSE(t->Filter().isEmpty());
    t->SetFiltered(true);
    EXPECT_EQ(ids(), QStringLiteral("{S7},{S12},{S90}"));
    t->SetFilter(QStringLiteral("id = '{S12}' OR id = '{S7}' OR id = '{none}'"));
    EXPECT_EQ(ids(), QStringLiteral("{S7},{S12}"));
    // A row written later is found by the next filter.
    Db->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS VALUES (\"{S7}\", 700, 45000)"));
    t->Requery();
    EXPECT_EQ(ids(), QStringLiteral("{S7},{S12},{S7}"));
    t->SetFilter(QStringLiteral("id = '{S7}'"));
    EXPECT_EQ(t->RecordCount(), 2);
    t->First();
    t->Edit();
    t->FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("{S8}"));
    t->Post();
    t->SetFilter(QStringLiteral("id = '{S8}'"));
    EXPECT_EQ(ids(), QStringLiteral("{S8},{S8}"));
    EXPECT_EQ(Query(Db.get(), QStringLiteral("SELECT pnumber FROM OBJ_SESSIONS WHERE id = '{S8}' ORDER BY pnumber")), QStringLiteral("7,8"));
    // The index followed the write: the old value keeps only the other row,
    // and a value never seen before is found.
    t->SetFilter(QStringLiteral("id = '{S7}'"));
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("pnumber"))->AsInteger(), 700);
    t->Edit();
    t->FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("{Brand new}"));
    t->Post();
    t->SetFilter(QStringLiteral("id = '{brand NEW}' OR id = '{S8}'"));
    EXPECT_EQ(ids(), QStringLiteral("{S8},{S8},{Brand new}"));
    // An empty text is a value like any other, on either side (its hash reads
    // no bytes: the sanitizer build stops on a copy from its null data).
    t->SetFilter(QStringLiteral("(id='')"));
    EXPECT_EQ(t->RecordCount(), 0);
    Db->Execute(QStringLiteral("UPDATE OBJ_SESSIONS SET id = '' WHERE pnumber = 700"));
    t->Requery();
    t->SetFilter(QStringLiteral("id = '' OR id = '{S8}'"));
    EXPECT_EQ(ids(), QStringLiteral("{S8},{S8},"));
}

TEST_F(LazyRowsTest, RequeryAfterOnlyItsOwnWriteKeepsTheRowsAnyOtherWriteReadsThemAgain)
{
    auto rs = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"));
    const int n = rs->FindColumn(QStringLiteral("pnumber"));
    ASSERT_EQ(rs->RowCount(), 100);
    std::vector<Variant> v(size_t(rs->ColumnCount()));
    v[size_t(n)] = 500;
    rs->UpdateRow(4, v);
    rs->DeleteRow(9);
    const quint64 g = rs->Generation();
    rs->Requery();
    EXPECT_EQ(rs->Generation(), g);   // kept: they are what the table holds
    EXPECT_EQ(rs->RowCount(), 99);
    EXPECT_EQ(rs->Value(4, n).toInt(), 500);

    // Another statement's write: the rows are read again and show it.
    Db->Execute(QStringLiteral("UPDATE OBJ_SESSIONS SET pnumber = 600 WHERE pnumber = 500"));
    rs->Requery();
    EXPECT_NE(rs->Generation(), g);
    EXPECT_EQ(rs->Value(4, n).toInt(), 600);
    // A write of its own after that one, undone by a rolled back transaction, is not kept either.
    Db->BeginTrans();
    v[size_t(n)] = 700;
    rs->UpdateRow(4, v);
    Db->RollbackTrans();
    rs->Requery();
    EXPECT_EQ(rs->Value(4, n).toInt(), 600);
}

// A rolled-back edit, of a transaction or of a savepoint, changes only the
// tables it wrote: recordsets of other tables keep their rows, and a table's
// rows are brought back to what the table holds, in the order a reading
// gives them, whether the rows were written by statements or through the
// recordset itself.
TEST_F(LazyRowsTest, RollbackReadsAgainOnlyWhatItPutBack)
{
    for (int i = 1; i <= 5; ++i)
        Db->Execute(QStringLiteral("INSERT INTO LNK_SESSIONS_DECISIONS VALUES (\"{L%1}\", \"{S%1}\", \"{D%1}\")").arg(i));
    for (const bool savepoint : {false, true}) {
        SCOPED_TRACE(savepoint ? "savepoint" : "transaction");
        auto sessions = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"));
        auto links = Recordset::OpenTable(Db.get(), QStringLiteral("LNK_SESSIONS_DECISIONS"));
        auto count = Recordset::Open(Db.get(), QStringLiteral("SELECT COUNT(*) FROM LNK_SESSIONS_DECISIONS"));
        auto joined = Recordset::Open(Db.get(), QStringLiteral("SELECT l.id, s.pnumber FROM LNK_SESSIONS_DECISIONS AS l "
                                                               "INNER JOIN OBJ_SESSIONS AS s ON s.id = l.id_session"));
        ASSERT_EQ(sessions->RowCount(), 100);
        const QString stored = Rows(sessions), joinedBefore = Rows(joined);
        const quint64 linksGen = links->Generation(), countGen = count->Generation();

        if (savepoint) Db->BeginTrans();
        Db->BeginTrans();
        Db->Execute(QStringLiteral("UPDATE OBJ_SESSIONS SET pnumber = 500 WHERE pnumber = 2"));
        Db->Execute(QStringLiteral("DELETE * FROM OBJ_SESSIONS WHERE pnumber IN (1, 7, 100)"));
        Db->Execute(QStringLiteral("INSERT INTO OBJ_SESSIONS (id, pnumber) VALUES (\"{NEW}\", 101)"));
        const int n = sessions->FindColumn(QStringLiteral("pnumber"));
        sessions->Requery();
        ASSERT_EQ(sessions->RowCount(), 98);
        std::vector<Variant> v(size_t(sessions->ColumnCount()));
        v[size_t(n)] = 700;
        sessions->UpdateRow(3, v);
        sessions->DeleteRow(10);
        // At the end the rows stay in the order a reading gives, at the top not.
        v[0] = QStringLiteral("{MINE}");
        sessions->InsertRow(savepoint ? 0 : sessions->RowCount(), v);
        joined->Requery();
        EXPECT_NE(Rows(joined), joinedBefore);
        Db->RollbackTrans();

        sessions->Requery();
        links->Requery();
        count->Requery();
        joined->Requery();
        EXPECT_EQ(links->Generation(), linksGen);   // not read again: nothing of theirs changed
        EXPECT_EQ(count->Generation(), countGen);
        EXPECT_EQ(Rows(sessions), stored);
        EXPECT_EQ(Rows(sessions), Rows(Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"))));
        EXPECT_EQ(Rows(joined), joinedBefore);
        // Rows found by their keys as before.
        for (qsizetype r : {0, 1, 50, 99}) EXPECT_EQ(sessions->FindKey(sessions->Key(r)), r);
        if (savepoint) Db->CommitTrans();
        EXPECT_FALSE(Db->InTransaction());
    }
}

// Whatever a statement changes, a recordset over what it changed reads it
// again: one row, a whole table emptied at once, a table without rowid,
// a table read through a view.
TEST_F(LazyRowsTest, RequeryShowsEveryKindOfChangeByAStatement)
{
    Db->Execute(QStringLiteral("CREATE TABLE REF_KEYS (k VARCHAR(10) PRIMARY KEY, v INTEGER) WITHOUT ROWID"));
    Db->Execute(QStringLiteral("INSERT INTO REF_KEYS VALUES ('a', 1)"));
    Db->Execute(QStringLiteral("CREATE VIEW V_LATE AS SELECT id, pnumber FROM OBJ_SESSIONS WHERE pnumber > 95"));
    const struct {
        const char* source;   // a table name or a statement
        const char* change;
    } cases[] = {
        {"OBJ_SESSIONS", "UPDATE OBJ_SESSIONS SET pnumber = 1000 WHERE pnumber = 3"},
        {"OBJ_SESSIONS", "DELETE * FROM OBJ_SESSIONS"},
        {"SELECT COUNT(*) FROM OBJ_SESSIONS", "INSERT INTO OBJ_SESSIONS (id, pnumber) VALUES ('{X}', 1)"},
        {"REF_KEYS", "UPDATE REF_KEYS SET v = 2"},
        {"SELECT * FROM V_LATE", "UPDATE OBJ_SESSIONS SET pnumber = 99 WHERE pnumber = 99 OR pnumber = 4"},
        {"SELECT * FROM V_LATE", "UPDATE OBJ_SESSIONS SET pnumber = 2 WHERE pnumber = 98"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const QString source = QString::fromUtf8(c.source);
        const bool table = !source.startsWith(QLatin1String("SELECT"));
        auto open = [&] { return table ? Recordset::OpenTable(Db.get(), source) : Recordset::Open(Db.get(), source); };
        auto rs = open();
        rs->RowCount();
        Db->Execute(QString::fromUtf8(c.change));
        rs->Requery();
        EXPECT_EQ(Rows(rs), Rows(open()));
    }
}

// Writes the engine makes without reporting each row: a table emptied at
// once, the row INSERT OR REPLACE pushes out, the old place of a row whose
// rowid changes, any row of a table without rowid; and writes seen only
// through a view. After each, inside transactions and savepoints and after
// their rollback, every list requeried shows what the file holds.
TEST_F(LazyRowsTest, ListsEqualTheFileAfterAnyWriteTheEngineMakes)
{
    const struct {
        const char* what;
        std::vector<const char*> setup;
        std::vector<const char*> sources;   // table names, or statements
        std::vector<const char*> steps;     // BEGIN, ROLLBACK, COMMIT, REQUERY, "!" a statement that fails
    } cases[] = {
        {"emptied at once, rolled back",
         {"CREATE TABLE E1 (id CHAR(38), n INTEGER)", "INSERT INTO E1 VALUES ('{A}', 1)", "INSERT INTO E1 VALUES ('{B}', 2)"},
         {"E1", "SELECT * FROM E1 WHERE n > 0 ORDER BY n DESC", "SELECT COUNT(*) FROM E1"},
         {"BEGIN", "DELETE * FROM E1", "REQUERY", "ROLLBACK"}},
        {"emptied at once, the savepoint rolled back",
         {"CREATE TABLE E2 (id CHAR(38), n INTEGER)", "INSERT INTO E2 VALUES ('{A}', 1)"},
         {"E2", "SELECT COUNT(*) FROM E2"},
         {"BEGIN", "BEGIN", "DELETE FROM E2", "REQUERY", "ROLLBACK", "REQUERY", "COMMIT"}},
        {"without rowid, rolled back",
         {"CREATE TABLE W1 (k VARCHAR(10) PRIMARY KEY, v INTEGER) WITHOUT ROWID", "INSERT INTO W1 VALUES ('a', 1)",
          "INSERT INTO W1 VALUES ('b', 2)"},
         {"W1", "SELECT SUM(v) FROM W1"},
         {"BEGIN", "UPDATE W1 SET v = v + 10", "REQUERY", "ROLLBACK"}},
        {"without rowid, the savepoint rolled back",
         {"CREATE TABLE W2 (k VARCHAR(10) PRIMARY KEY, v INTEGER) WITHOUT ROWID", "INSERT INTO W2 VALUES ('a', 1)"},
         {"W2"},
         {"BEGIN", "BEGIN", "UPDATE W2 SET v = 5", "INSERT INTO W2 VALUES ('c', 3)", "REQUERY", "ROLLBACK", "REQUERY",
          "COMMIT"}},
        {"insert or replace on a key",
         {"CREATE TABLE R1 (k VARCHAR(10) PRIMARY KEY, v INTEGER)", "INSERT INTO R1 VALUES ('a', 1)",
          "INSERT INTO R1 VALUES ('b', 2)"},
         {"R1", "SELECT * FROM R1 ORDER BY k"},
         {"INSERT OR REPLACE INTO R1 VALUES ('a', 3)"}},
        {"a row's rowid changed",
         {"CREATE TABLE K1 (n INTEGER PRIMARY KEY, v VARCHAR(10))", "INSERT INTO K1 VALUES (1, 'one')",
          "INSERT INTO K1 VALUES (2, 'two')"},
         {"K1"},
         {"UPDATE K1 SET n = 10 WHERE n = 1"}},
        {"a table name standing for a view",
         {"CREATE TABLE B1 (id CHAR(38), n INTEGER)", "INSERT INTO B1 VALUES ('{A}', 1)",
          "CREATE VIEW V1 AS SELECT id, n FROM B1 WHERE n < 100"},
         {"V1"},
         {"UPDATE B1 SET n = 2", "REQUERY", "INSERT INTO B1 VALUES ('{B}', 3)"}},
        {"a statement aborted part way, then a table emptied at once",
         {"CREATE TABLE C1 (n INTEGER CHECK (n >= 0))", "INSERT INTO C1 VALUES (5)", "INSERT INTO C1 VALUES (5)",
          "INSERT INTO C1 VALUES (0)", "CREATE TABLE C2 (n INTEGER)", "INSERT INTO C2 VALUES (1)",
          "INSERT INTO C2 VALUES (2)"},
         {"C2", "C1"},
         {"!UPDATE C1 SET n = n - 1", "DELETE * FROM C2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* sql : c.setup) Db->Execute(QString::fromUtf8(sql));
        auto open = [&](const QString& source) {
            return source.startsWith(QLatin1String("SELECT")) ? Recordset::Open(Db.get(), source)
                                                              : Recordset::OpenTable(Db.get(), source);
        };
        std::vector<std::pair<QString, ado::RecordsetPtr>> lists;
        for (const char* source : c.sources) {
            lists.emplace_back(QString::fromUtf8(source), open(QString::fromUtf8(source)));
            lists.back().second->RowCount();
        }
        auto same = [&](const char* when) {
            for (auto& [source, rs] : lists) {
                rs->Requery();
                EXPECT_EQ(Rows(rs).toStdString(), Rows(open(source)).toStdString()) << when << ": " << source.toStdString();
            }
        };
        for (const char* step : c.steps) {
            const QByteArray s(step);
            if (s == "BEGIN") Db->BeginTrans();
            else if (s == "ROLLBACK") Db->RollbackTrans();
            else if (s == "COMMIT") Db->CommitTrans();
            else if (s == "REQUERY") same("inside");
            else if (s.startsWith('!')) EXPECT_THROW(Db->Execute(QString::fromUtf8(s.mid(1))), EDatabaseError);
            else Db->Execute(QString::fromUtf8(s));
        }
        same("at the end");
        EXPECT_FALSE(Db->InTransaction());
    }
}

// A deleted row's rowid that the engine hands out again for a new row finds
// the new row.
TEST_F(LazyRowsTest, ARowidHandedOutAgainFindsTheNewRow)
{
    auto rs = Recordset::OpenTable(Db.get(), QStringLiteral("OBJ_SESSIONS"));
    ASSERT_EQ(rs->RowCount(), 100);
    const ado::RowKey last = rs->Key(99);
    rs->DeleteRow(99);
    std::vector<Variant> v(size_t(rs->ColumnCount()));
    v[0] = QStringLiteral("{AGAIN}");
    const qsizetype at = rs->InsertRow(99, v);
    ASSERT_EQ(rs->Key(at), last);
    EXPECT_EQ(rs->FindKey(last), at);
}

// The rows' blocks, small and large, hold what is written at both ends; in
// the sanitized build the byte past each block is poisoned, so an overrun
// into a large block is caught as into any other.
TEST(BigAllocTest, BlocksOfEverySizeAreWholeAndGuarded)
{
    for (const size_t bytes : {size_t(1000), size_t(2) << 20, (size_t(5) << 20) + 3}) {
        SCOPED_TRACE(bytes);
        ado::internal::BigBlock b(bytes);
        ASSERT_NE(b.P, nullptr);
        b.P[0] = 1;
        b.P[bytes - 1] = 2;
        EXPECT_EQ(b.P[0] + b.P[bytes - 1], 3);
#ifdef QV_TEST_ASAN
        EXPECT_TRUE(__asan_address_is_poisoned(b.P + bytes));
#endif
    }
}
