/*
 * Tests the record and table layer over SQLite, using a temporary database whose Item table starts
 * with rows 1, 2 and 3. A test record writes its own insert, update and delete statements, and a
 * typed table hands out those records. Each test drives a table through Query, Add, setters, Flush
 * or the database's SaveAll. It then checks the statements produced, the record statuses and the
 * rows stored. Later tests open a second connection on another thread to check that failed,
 * committing or checkpointing transactions let other writers of the process go on, with a sync
 * counter marking when the disk is synced.
 */
#include "storage/uSQLDataTabRec.h"

#include "SyncCounter.h"
#include "TestFiles.h"
#include "storage/uSQLValue.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>

namespace {

// A minimal record over "Item (ID, Name)", writing its own statements.
class cItemRecord : public cSQLRecord {
public:
    // These mirror the two columns of Item in order; LoadFromRow reads them from columns 0 and 1.
    int64_t ID = 0;
    QString Name;

    // Going through MarkModified is what lets Flush see the change. The tests show it leaves a new
    // record new and throws on a pooled record.
    void SetName(const QString& name) {
        Name = name;
        MarkModified();
    }
    // Statements are appended to the caller's list rather than run, so the tests can compare the
    // exact text that Flush gathers in record order.
    bool WriteInsert(QStringList& statements) override {
        statements << QStringLiteral("insert into Item values(%1,%2)")
                          .arg(NumberText(ID), QuotedText(Name));
        return true;
    }
    bool WriteUpdate(QStringList& statements) override {
        statements << QStringLiteral("update Item set Name = %1 where ID = %2")
                          .arg(QuotedText(Name), NumberText(ID));
        return true;
    }
    bool WriteDelete(QStringList& statements) override {
        statements << QStringLiteral("delete from Item where ID = %1").arg(NumberText(ID));
        return true;
    }
    // The base class runs before the columns are read; records loaded by Query are expected to be
    // rsClean afterwards.
    bool LoadFromRow() override {
        cSQLRecord::LoadFromRow();
        ID = ReadInt64(0);
        Name = ReadText(1);
        return true;
    }
    // Clearing the fields after the base reset means a record reused from the pool carries nothing
    // of its last use; the pool test expects an empty Name.
    void Recycle() override {
        cSQLRecord::Recycle();
        ID = 0;
        Name.clear();
    }
};

// The same columns as another type, so that the pool keeps it apart.
class cOtherRecord : public cItemRecord {};

// Records default to cItemRecord; passing another record class makes the table draw from that
// class's own pool.
class cItemTable : public cSQLTable {
public:
    explicit cItemTable(cSQLDatabase& database,
                        const cRecordClass& recordClass = RecordClassOf<cItemRecord>())
        : cSQLTable(database, recordClass) {}
    cItemRecord* Record(int index) const { return ItemAs<cItemRecord>(index); }
    // Fields are set directly rather than through SetName, so the record stays rsNew and is
    // written as an insert.
    cItemRecord* Add(int64_t id, const QString& name) {
        cItemRecord* record = NewRecordAs<cItemRecord>();
        record->ID = id;
        record->Name = name;
        return record;
    }
};

class Framework : public testing::Test {
protected:
    // Every test starts from these three rows, which is where the expected counts below come from.
    void SetUp() override {
        Database.Open(File.Path());
        Database.Execute(QStringLiteral("create table Item (ID integer primary key, Name text)"));
        Database.Execute(QStringLiteral("insert into Item values(1,'one')"));
        Database.Execute(QStringLiteral("insert into Item values(2,'two')"));
        Database.Execute(QStringLiteral("insert into Item values(3,'three')"));
    }
    // Whether a writer on another thread and connection gets its turn and
    // stores a row within 30 seconds.
    bool AnotherThreadWrites(int id) {
        // The writer uses its own connection on its own thread, so it must win the write turn
        // independently of this test's connections.
        auto other = std::async(std::launch::async, [&] {
            cSQLDatabase database;
            database.Open(File.Path());
            database.InTransaction([&] {
                database.Execute(QStringLiteral("insert into Item values(%1,'other')").arg(id));
            });
        });
        // Aborting rather than failing matters because a blocked writer would also block the
        // future's destructor, hanging the run.
        if (other.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // The writer stays blocked, and so would this test's end.
            std::fprintf(stderr, "a writer of another thread never got the write turn\n");
            std::abort();
        }
        // get() rethrows any exception the writer raised, such as a failed insert.
        other.get();
        return Database.QueryInt(
                   QStringLiteral("select count(*) from Item where ID = %1").arg(id)) == 1;
    }
    QStringList FlushOf(cSQLTable& table) {
        QStringList statements;
        table.Flush(statements);
        return statements;
    }

    cTempDatabase File;
    cSQLDatabase Database;
};

// Only EVelmoraError is caught and turned into its message; any other exception type passes
// through to the test.
QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EVelmoraError& error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST_F(Framework, QueryLoadsTheRowsOfTheFirstLineOnly) {
    cItemTable table(Database);
    // Only the text before the first newline is run, giving rows 1 and 2, yet QueryText keeps both
    // lines.
    table.Query(QStringLiteral("select * from Item where ID < 3 order by ID\n"
                               "select * from Item"));
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Record(1)->Name, QStringLiteral("two"));
    EXPECT_EQ(table.Record(1)->RecordStatus, cSQLRecord::rsClean);
    EXPECT_EQ(table.QueryText().size(), 2);
}

TEST_F(Framework, FlushWritesPendingRecordsInRecordOrderAndSetsThemClean) {
    cItemTable table(Database);
    table.Query(QStringLiteral("select * from Item order by ID"));
    cItemRecord* added = table.Add(4, QStringLiteral("four"));
    table.Record(1)->SetName(QStringLiteral("deux"));
    added->SetName(QStringLiteral("vier"));
    EXPECT_EQ(added->RecordStatus, cSQLRecord::rsNew) << "a setter leaves a new record new";

    // Record order decides the output. Row 2 sits at index 1, before the added row 4, so the
    // update comes first. The insert carries "vier" because the setter ran before the flush.
    EXPECT_EQ(FlushOf(table),
              (QStringList{QStringLiteral("update Item set Name = 'deux' where ID = 2"),
                           QStringLiteral("insert into Item values(4,'vier')")}));
    for (int index = 0; index < table.Count(); ++index)
        EXPECT_EQ(table.Record(index)->RecordStatus, cSQLRecord::rsClean);
    // Flushing again yields nothing, since every record is clean after the first flush.
    EXPECT_TRUE(FlushOf(table).isEmpty());
}

TEST_F(Framework, ARecordDeletedAfterBeingModifiedIsDeleted) {
    cItemTable table(Database);
    table.Query(QStringLiteral("select * from Item where ID = 1"));
    table.Record(0)->SetName(QStringLiteral("changed"));
    // Deletion wins over an earlier modification: only the delete is written.
    table.Record(0)->MarkDeleted();
    EXPECT_EQ(FlushOf(table), QStringList{QStringLiteral("delete from Item where ID = 1")});
}

TEST_F(Framework, SaveAllWritesTablesInTheOrderTheyWereCreated) {
    cItemTable first(Database);
    cItemTable second(Database);
    // Records are added to the second table first, but the first table was created first, and
    // creation order is what SaveAll follows.
    second.Add(10, QStringLiteral("second"));
    first.Add(10, QStringLiteral("first"));
    // The second insert of ID 10 fails: whichever ran first is the one stored.
    Database.BeginTransaction();
    EXPECT_THROW(Database.SaveAll(), ESQLiteException);
    Database.Commit();
    EXPECT_EQ(Database.QueryText(QStringLiteral("select Name from Item where ID = 10")), "first");
}

TEST_F(Framework, AFailedSaveLeavesTheRecordsCleanAndTheTransactionCanRollBack) {
    cItemTable table(Database);
    table.Add(20, QStringLiteral("twenty"));
    table.Add(1, QStringLiteral("duplicate"));
    // The count of 3 shows that both inserts rolled back, yet the records are left clean, not
    // pending.
    EXPECT_THROW(Database.SaveAllInTransaction(), ESQLiteException);
    EXPECT_EQ(Database.QueryInt(QStringLiteral("select count(*) from Item")), 3);
    EXPECT_EQ(table.Record(0)->RecordStatus, cSQLRecord::rsClean);
    EXPECT_FALSE(Database.Connection().InTransaction());
}

// Only the head of a long batch is compiled before the transaction; the
// rest must still run, in order, in the same transaction.
TEST_F(Framework, ASaveLongerThanItsCompiledHeadWritesEveryRecordOrNone) {
    cItemTable table(Database);
    // Two rows more than the compiled head, so at least the last ones run past it.
    const int rows = static_cast<int>(cCompiledBatch::MaxCompiledAhead) + 2;
    for (int id = 1000; id < 1000 + rows; ++id)
        table.Add(id, QStringLiteral("row"));
    Database.SaveAllInTransaction();
    EXPECT_EQ(Database.QueryInt(QStringLiteral("select count(*) from Item where ID >= 1000")),
              rows);

    for (int id = 5000; id < 5000 + rows; ++id)
        table.Add(id, QStringLiteral("row"));
    // This duplicate comes after all the 5000-range rows, past the head, and its failure must
    // still undo them all.
    table.Add(1000, QStringLiteral("duplicate past the head"));
    EXPECT_THROW(Database.SaveAllInTransaction(), ESQLiteException);
    EXPECT_EQ(Database.QueryInt(QStringLiteral("select count(*) from Item where ID >= 5000")), 0);
}

TEST_F(Framework, ARoundTripKeepsTextExactly) {
    // The names cover double and single quotes, a column-like word, non-ASCII text and a null
    // QString, each expected back unchanged.
    const QStringList names = {QStringLiteral("say \"hi\" it's"), QStringLiteral("Name"),
                               QStringLiteral("日本語 ✓"), QString()};
    {
        cItemTable table(Database);
        for (int index = 0; index < names.size(); ++index)
            table.Add(100 + index, names[index]);
        Database.SaveAllInTransaction();
    }
    cItemTable loaded(Database);
    loaded.Query(QStringLiteral("select * from Item where ID >= 100 order by ID"));
    ASSERT_EQ(loaded.Count(), names.size());
    for (int index = 0; index < names.size(); ++index)
        EXPECT_EQ(loaded.Record(index)->Name, names[index]);
}

TEST_F(Framework, FlushStopsAtABadStatusLeavingEarlierRecordsClean) {
    cItemTable table(Database);
    table.Add(30, QStringLiteral("a"));
    // Status 7 matches no status Flush knows. Record 0 is written and set clean first, then Flush
    // throws, so record 2 stays new and only one statement is gathered.
    table.Add(31, QStringLiteral("b"))->RecordStatus = 7;
    table.Add(32, QStringLiteral("c"));
    QStringList statements;
    EXPECT_EQ(ErrorOf([&] { table.Flush(statements); }), QStringLiteral("bad record status"));
    EXPECT_EQ(statements.size(), 1);
    EXPECT_EQ(table.Record(0)->RecordStatus, cSQLRecord::rsClean);
    EXPECT_EQ(table.Record(2)->RecordStatus, cSQLRecord::rsNew);
}

TEST_F(Framework, ASetterOnAPooledRecordRaisesBadRecordStatus) {
    cItemRecord* record = nullptr;
    {
        cItemTable table(Database);
        record = table.Add(40, QStringLiteral("x"));
        // Clear returns the record to the pool; the pointer stays usable because the pool keeps
        // the object.
        table.Clear();
    }
    // The record rests in the pool, reset; no table has taken it again.
    EXPECT_EQ(record->RecordStatus, cSQLRecord::rsPooled);
    // The setter's message differs in case from the one Flush raises, and the test checks the
    // exact text.
    EXPECT_EQ(ErrorOf([&] { record->SetName(QStringLiteral("y")); }),
              QStringLiteral("Bad Record Status"));
}

TEST_F(Framework, ScalarQueriesReadTheFirstColumnOrReportQueryEmpty) {
    int64_t value = 99;
    // On no row, TryQueryInt64 returns false and leaves the caller's value untouched, while
    // QueryInt64 throws "Query empty".
    EXPECT_FALSE(Database.TryQueryInt64(QStringLiteral("select ID from Item where ID = 0"), value));
    EXPECT_EQ(value, 99);
    EXPECT_EQ(
        ErrorOf([&] { Database.QueryInt64(QStringLiteral("select ID from Item where ID = 0")); }),
        QStringLiteral("Query empty"));
    EXPECT_EQ(Database.QueryInt64(QStringLiteral("select max(ID) from Item")), 3);
    EXPECT_EQ(Database.QueryInt(QStringLiteral("select count(*) from Item")), 3);
    // Text comes back as the UTF-8 bytes of the column.
    EXPECT_EQ(Database.QueryText(QStringLiteral("select 'é'")), QByteArray("\xc3\xa9"));
}

TEST_F(Framework, AFailedQueryKeepsTheRowsLoadedBeforeTheFailure) {
    cItemTable table(Database);
    // abs() of the smallest integer overflows when the third row is reached.
    EXPECT_THROW(table.Query(QStringLiteral("select ID, abs(case when ID = 3 then "
                                            "-9223372036854775807 - 1 else 1 end) "
                                            "from Item order by ID")),
                 ESQLiteException);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(Database.QueryInt(QStringLiteral("select count(*) from Item")), 3);
}

TEST_F(Framework, IteratorReachesRecordsAppendedWhileItWalks) {
    cItemTable table(Database);
    table.Query(QStringLiteral("select * from Item order by ID"));
    auto iterator = table.CreateIterator();
    int visited = 0;
    // One record is appended after the first visit, so the walk reaches 3 queried rows plus 1
    // appended, 4 in all.
    for (cSQLRecord* record = iterator->First(); record; record = iterator->Next()) {
        if (visited == 0)
            table.Add(50, QStringLiteral("appended"));
        ++visited;
    }
    EXPECT_EQ(visited, 4);
    EXPECT_TRUE(iterator->AtEnd());
}

TEST_F(Framework, RecordsReturnToThePoolAndAreReusedAsTheirOwnType) {
    cItemTable items(Database);
    cItemTable others(Database, RecordClassOf<cOtherRecord>());
    cItemRecord* pooled = items.Add(60, QStringLiteral("a"));
    items.Clear();
    // The same object comes back, reset to rsNew. The table of cOtherRecord draws from a different
    // pool and never gets it.
    cSQLRecord* reused = items.NewRecord();
    EXPECT_EQ(reused, pooled);
    EXPECT_EQ(reused->RecordStatus, cSQLRecord::rsNew);
    EXPECT_EQ(static_cast<cItemRecord*>(reused)->Name, QString());
    EXPECT_NE(others.NewRecord(), pooled);
}

TEST_F(Framework, DestroyingTheDatabaseFirstLeavesItsTablesEmpty) {
    auto database = std::make_unique<cSQLDatabase>();
    database->Open(File.Path());
    cItemTable table(*database);
    table.Query(QStringLiteral("select * from Item"));
    // Destroying the database while a table still refers to it leaves that table with no records.
    database.reset();
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(Framework, AFailedTransactionLetsTheNextWriterOfTheProcessIn) {
    // A failure that SQLite answers by ending the transaction itself.
    Database.Execute(QStringLiteral("create table Limited (A integer check (A < 10))"));
    // raise(rollback) ends the transaction inside SQLite; the check passes for 1, so the trigger
    // is what fails the insert.
    Database.Execute(QStringLiteral("create trigger Ending after insert on Limited begin "
                                    "select raise(rollback, 'ended'); end"));
    EXPECT_THROW(Database.InTransaction(
                     [&] { Database.Execute(QStringLiteral("insert into Limited values(1)")); }),
                 ESQLiteException);
    EXPECT_FALSE(Database.Connection().InTransaction());
    EXPECT_TRUE(AnotherThreadWrites(70)) << "the failed transaction kept the process's write turn";
}

TEST_F(Framework, ASecondBeginOnAnOpenTransactionFailsAndLeavesTheTurnBalanced) {
    Database.BeginTransaction();
    // The second begin throws, yet the first transaction stays open and commits normally.
    EXPECT_THROW(Database.BeginTransaction(), ESQLiteException);
    EXPECT_TRUE(Database.Connection().InTransaction());
    Database.Commit();
    EXPECT_TRUE(AnotherThreadWrites(71)) << "the second begin kept the process's write turn";
}

// A writer waiting for the disk would hold every other writer of the
// process for as long as the disk takes; a refresh of many feeds spent most
// of its write turns so.
TEST_F(Framework, ACommitWaitsForTheDiskAfterTheOtherWritersMayGoOn) {
    Database.Execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    cSyncCounter syncs;
    cSQLDatabase writer;
    writer.Open(File.Path());
    bool anotherWroteDuringTheSync = false;
    // The callback runs at the next sync. If the committer still held the write turn there, the
    // other writer would wait its 30 seconds and abort.
    syncs.OnNextSync([&] { anotherWroteDuringTheSync = AnotherThreadWrites(80); });
    writer.InTransaction(
        [&] { writer.Execute(QStringLiteral("insert into Item values(4,'four')")); });
    EXPECT_TRUE(anotherWroteDuringTheSync) << "the commit was never synced";

    // Taking the count once before and once after the statement isolates the syncs caused by that
    // one statement.
    const auto syncsOfAWrite = [&](const QString& statement) {
        syncs.Take();
        writer.Execute(statement);
        return syncs.Take();
    };
    EXPECT_EQ(syncsOfAWrite(QStringLiteral("insert into Item values(5,'five')")), 1)
        << "a write outside a transaction";
    // While the bookkeeping is active, commits on this connection are not synced (0). After End, a
    // write syncs once again.
    cUnsyncedCommits bookkeeping(writer);
    syncs.Take();
    writer.InTransaction(
        [&] { writer.Execute(QStringLiteral("insert into Item values(6,'six')")); });
    EXPECT_EQ(syncs.Take(), 0);
    EXPECT_EQ(syncsOfAWrite(QStringLiteral("insert into Item values(7,'seven')")), 0);
    bookkeeping.End();
    EXPECT_EQ(syncsOfAWrite(QStringLiteral("insert into Item values(8,'eight')")), 1);
    // 9 = the 3 seeded rows + IDs 4 to 8 + row 80 from the other writer.
    EXPECT_EQ(Database.QueryInt(QStringLiteral("select count(*) from Item")), 9);
}

// A checkpoint syncs the log and the file: run inside the commit, it held
// every other writer of the process until the disk was done with both.
TEST_F(Framework, ACheckpointRunsAfterTheOtherWritersMayGoOnAndTheLogBeginsAgain) {
    Database.Execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    cSyncCounter syncs;
    cSQLDatabase writer;
    writer.Open(File.Path());
    // Each row is a zeroblob of 17,000,000 bytes, and the log file's size is returned after the
    // commit.
    const auto writeLargeRow = [&](int id) {
        // More pages than the log holds before it is copied into the file.
        writer.InTransaction([&] {
            writer.Execute(
                QStringLiteral("insert into Item values(%1, zeroblob(17000000))").arg(id));
        });
        return QFileInfo(File.Path() + QStringLiteral("-wal")).size();
    };
    bool anotherWroteDuringTheCheckpoint = false;
    // Fires on the next sync of the database file itself, which a checkpoint causes, rather than
    // of the log.
    syncs.OnNextSyncOfADatabaseFile(
        [&] { anotherWroteDuringTheCheckpoint = AnotherThreadWrites(90); });
    const qint64 logAfterTheFirst = writeLargeRow(10);
    EXPECT_TRUE(anotherWroteDuringTheCheckpoint) << "no checkpoint ran";

    // The other writer's commit was copied as well.
    EXPECT_LE(writeLargeRow(11), logAfterTheFirst)
        << "the log was not copied into the file whole, or not begun again";
    // 6 = 3 seeded rows + rows 10 and 11 + row 90 from the other writer.
    EXPECT_EQ(Database.QueryInt(QStringLiteral("select count(*) from Item")), 6);
}
