#include "IniSettingsStore.h"
#include "MemorySettingsStore.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Number = std::expected<double, ReadError>;
using Flag = std::expected<bool, ReadError>;
using Text = std::expected<QString, ReadError>;

const auto absent = std::unexpected(ReadError::absent);
const auto notANumber = std::unexpected(ReadError::notANumber);
const auto notABoolean = std::unexpected(ReadError::notABoolean);
const auto notAText = std::unexpected(ReadError::notAText);

struct ReadCase {
    const char* name;
    QVariant stored;
    Number number;
    Flag flag;
    Text text;
};

// NaN never equals itself, so compare numbers by hand.
void expectNumber(const Number& actual, const Number& expected, const char* name)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << name;
    if (!expected) {
        EXPECT_EQ(actual.error(), expected.error()) << name;
    } else if (std::isnan(*expected)) {
        EXPECT_TRUE(std::isnan(*actual)) << name;
    } else {
        EXPECT_EQ(*actual, *expected) << name;
    }
}

void expectRead(const SettingsStore& store, const QString& key, const ReadCase& c)
{
    expectNumber(store.readDouble(key), c.number, c.name);
    EXPECT_EQ(store.readBool(key), c.flag) << c.name;
    EXPECT_EQ(store.readText(key), c.text) << c.name;
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// What a value of each kind reads as through each typed read, whichever store holds it.
const ReadCase storedValueCases[] = {
    {"absent", QVariant(), absent, absent, absent},
    {"double", QVariant(0.45), 0.45, notABoolean, QStringLiteral("0.45")},
    {"integer", QVariant(96), 96.0, notABoolean, QStringLiteral("96")},
    {"integer one", QVariant(1), 1.0, true, QStringLiteral("1")},
    {"double zero", QVariant(0.0), 0.0, false, QStringLiteral("0")},
    {"negative", QVariant(-3.5), -3.5, notABoolean, QStringLiteral("-3.5")},
    {"infinite", QVariant(inf), inf, notABoolean, QStringLiteral("inf")},
    {"NaN", QVariant(nan), nan, notABoolean, QStringLiteral("nan")},
    {"flag true", QVariant(true), notANumber, true, QStringLiteral("true")},
    {"flag false", QVariant(false), notANumber, false, QStringLiteral("false")},
    {"text number", QVariant(QStringLiteral("0.45")), 0.45, notABoolean, QStringLiteral("0.45")},
    {"text with blanks", QVariant(QStringLiteral(" 12 ")), 12.0, notABoolean, QStringLiteral(" 12 ")},
    {"text exponent", QVariant(QStringLiteral("1e3")), 1000.0, notABoolean, QStringLiteral("1e3")},
    {"text word", QVariant(QStringLiteral("abc")), notANumber, notABoolean, QStringLiteral("abc")},
    {"text trailing junk", QVariant(QStringLiteral("0.45cm")), notANumber, notABoolean,
     QStringLiteral("0.45cm")},
    {"text empty", QVariant(QString()), notANumber, notABoolean, QString()},
    {"text comma decimal", QVariant(QStringLiteral("0,45")), notANumber, notABoolean, QStringLiteral("0,45")},
    {"text overflow", QVariant(QStringLiteral("1e400")), notANumber, notABoolean, QStringLiteral("1e400")},
    {"text nan", QVariant(QStringLiteral("nan")), nan, notABoolean, QStringLiteral("nan")},
    {"text -inf", QVariant(QStringLiteral("-inf")), -inf, notABoolean, QStringLiteral("-inf")},
    {"text true", QVariant(QStringLiteral("true")), notANumber, true, QStringLiteral("true")},
    {"text FALSE", QVariant(QStringLiteral("FALSE")), notANumber, false, QStringLiteral("FALSE")},
    {"text one", QVariant(QStringLiteral("1")), 1.0, true, QStringLiteral("1")},
    {"text zero", QVariant(QStringLiteral("0")), 0.0, false, QStringLiteral("0")},
    {"text two", QVariant(QStringLiteral("2")), 2.0, notABoolean, QStringLiteral("2")},
    {"text yes", QVariant(QStringLiteral("yes")), notANumber, notABoolean, QStringLiteral("yes")},
    {"list", QVariant(QStringList{QStringLiteral("1"), QStringLiteral("2")}), notANumber, notABoolean,
     notAText},
    {"bytes", QVariant(QByteArray("0.45")), notANumber, notABoolean, notAText},
};

TEST(SettingsStore, TypedReadsTellAbsentWrongTypeAndGoodValuesApart)
{
    MemorySettingsStore store;
    for (const ReadCase& c : storedValueCases) {
        if (c.stored.isValid())
            store.values.insert(QStringLiteral("key"), c.stored);
        else
            store.values.remove(QStringLiteral("key"));
        expectRead(store, QStringLiteral("key"), c);
        EXPECT_EQ(store.contains(QStringLiteral("key")), c.stored.isValid()) << c.name;
    }
}

TEST(SettingsStore, MemoryStoreFailedWriteStillReadsBack)
{
    MemorySettingsStore store;
    store.failWrites = WriteError::notWritable;
    EXPECT_EQ(store.writeDouble("desktopPetSize", 64.0), std::unexpected(WriteError::notWritable));
    EXPECT_EQ(store.readDouble("desktopPetSize"), 64.0);
    EXPECT_EQ(store.writeCount, 1);
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedHome); }

    QString path() const { return home.path() + QStringLiteral("/Tumblefur/Tumblefur.conf"); }

    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(home.path() + QStringLiteral("/Tumblefur"));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A copy of the file under a name of its own, for Qt's reader: Qt keeps what it read of a path for as
    // long as the file's size and time stay the same, which a rewrite within a millisecond may keep.
    QString copyForQt()
    {
        const QString copy = home.filePath(QStringLiteral("for-qt-%1.conf").arg(++m_copies));
        EXPECT_TRUE(QFile::copy(path(), copy));
        return copy;
    }

    QTemporaryDir home;
    QByteArray savedHome;

private:
    int m_copies = 0;
};

TEST_F(SettingsFile, LivesAtTheStandardPlaceAndReadsLikeAPersonWouldWriteIt)
{
    IniSettingsStore store;
    EXPECT_EQ(store.filePath(), path());
    EXPECT_FALSE(QFile::exists(path())) << "opening must not create the file";

    ASSERT_TRUE(store.writeDouble("desktopPetPosition", 0.45));
    ASSERT_TRUE(store.writeDouble("desktopPetY", -1080.25));
    ASSERT_TRUE(store.writeBool("desktopPetPinned", true));
    ASSERT_TRUE(store.writeText("desktopPetScreen", QStringLiteral("HDMI-1")));
    ASSERT_TRUE(store.writeText("petNickname", QStringLiteral("Mochi, the \"brave\"")));
    ASSERT_TRUE(store.writeDouble("gone", 1.0));
    ASSERT_TRUE(store.remove("gone"));

    // On disk at once, in plain INI text.
    const QByteArray file = contents();
    EXPECT_TRUE(file.contains("desktopPetPosition=0.45\n")) << file.constData();
    EXPECT_TRUE(file.contains("desktopPetY=-1080.25\n")) << file.constData();
    EXPECT_TRUE(file.contains("desktopPetPinned=true\n")) << file.constData();
    EXPECT_TRUE(file.contains("desktopPetScreen=HDMI-1\n")) << file.constData();
    EXPECT_FALSE(file.contains("gone")) << file.constData();
    EXPECT_FALSE(file.contains("@")) << "no Qt-specific encodings: " << file.constData();

    // A later run reads the same values and types back from the text.
    QFile::copy(path(), home.path() + QStringLiteral("/copy.conf"));
    const IniSettingsStore reread(home.path() + QStringLiteral("/copy.conf"));
    EXPECT_EQ(reread.readDouble("desktopPetPosition"), 0.45);
    EXPECT_EQ(reread.readDouble("desktopPetY"), -1080.25);
    EXPECT_EQ(reread.readBool("desktopPetPinned"), true);
    EXPECT_EQ(reread.readText("desktopPetScreen"), QStringLiteral("HDMI-1"));
    EXPECT_EQ(reread.readText("petNickname"), QStringLiteral("Mochi, the \"brave\""));
    EXPECT_EQ(reread.readDouble("gone"), absent);
}

TEST_F(SettingsFile, HandEditedValuesReadAsTheirText)
{
    writeFile("[General]\n"
              "number=0.45\n"
              "word=abc\n"
              "yes=true\n"
              "one=1\n"
              "empty=\n"
              "huge=1e400\n"
              "list=a, b\n"
              "quoted=\"0.5\"\n");
    const IniSettingsStore store;
    const ReadCase cases[] = {
        {"number", {}, 0.45, notABoolean, QStringLiteral("0.45")},
        {"word", {}, notANumber, notABoolean, QStringLiteral("abc")},
        {"yes", {}, notANumber, true, QStringLiteral("true")},
        {"one", {}, 1.0, true, QStringLiteral("1")},
        {"empty", {}, notANumber, notABoolean, QString()},
        {"huge", {}, notANumber, notABoolean, QStringLiteral("1e400")},
        {"list", {}, notANumber, notABoolean, notAText},
        {"quoted", {}, 0.5, notABoolean, QStringLiteral("0.5")},
        {"missing", {}, absent, absent, absent},
    };
    for (const ReadCase& c : cases)
        expectRead(store, QString::fromLatin1(c.name), c);
}

// Files that are plainly not settings: read as empty, left alone by the writes the program makes on its
// own, replaced only once the user changes a setting.
TEST_F(SettingsFile, ForeignFileIsLeftAloneUntilTheUserChangesASetting)
{
    const QByteArray foreign[] = {
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDRdesktopPetSize=200", 34),
        QByteArray("{\n  \"desktopPetSize\": 200\n}\n"),
    };
    for (const QByteArray& bytes : foreign) {
        writeFile(bytes);
        IniSettingsStore store;
        EXPECT_TRUE(store.foreignFile());
        EXPECT_EQ(store.readDouble("desktopPetSize"), absent);
        EXPECT_EQ(store.readText("{"), absent);

        EXPECT_EQ(store.writeBool("compactDesktopSizeV2", true), std::unexpected(WriteError::notWritable));
        EXPECT_EQ(store.readBool("compactDesktopSizeV2"), true) << "kept for this run";
        EXPECT_EQ(contents(), bytes) << "a write of the program's own must not replace it";

        store.userChangedASetting();
        ASSERT_TRUE(store.writeDouble("desktopPetSize", 64.0));
        EXPECT_EQ(contents(), QByteArray("[General]\ncompactDesktopSizeV2=true\ndesktopPetSize=64\n"));
        EXPECT_EQ(store.readDouble("desktopPetSize"), 64.0);
        EXPECT_FALSE(store.foreignFile());
    }
}

TEST_F(SettingsFile, FileReplacedByForeignContentWhileOpenIsReplacedOnlyByTheUsersChange)
{
    IniSettingsStore store;
    ASSERT_TRUE(store.writeDouble("desktopPetSize", 64.0));
    // Something else writes over the file while the program runs.
    const QByteArray junk("\0\xff[General\ncompanion=\x01\n\x89PNG junk\n", 30);
    writeFile(junk);
    EXPECT_FALSE(store.writeDouble("desktopPetPosition", 0.5));
    EXPECT_EQ(contents(), junk);
    store.userChangedASetting();
    ASSERT_TRUE(store.writeBool("economical", true));
    EXPECT_EQ(contents(),
              QByteArray("[General]\ndesktopPetPosition=0.5\ndesktopPetSize=64\neconomical=true\n"))
        << "the junk must not come back as keys";
    EXPECT_FALSE(store.foreignFile());
}

TEST_F(SettingsFile, UnreadableFileReadsAsEmptyAndWritesFailWithoutACrash)
{
    // A folder where the file should be: unreadable and unwritable even for root.
    ASSERT_TRUE(QDir().mkpath(path()));
    IniSettingsStore store;
    EXPECT_EQ(store.readDouble("desktopPetSize"), absent);
    EXPECT_EQ(store.writeDouble("desktopPetSize", 64.0), std::unexpected(WriteError::notWritable));
    EXPECT_EQ(store.readDouble("desktopPetSize"), 64.0) << "kept for this run";
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

// A file of 60 MB is far larger than any settings file: every save would write it all. It is refused at
// once, without being read: it reads as empty, is never replaced, and the reason is told.
TEST_F(SettingsFile, AFileFarLargerThanAnySettingsFileIsRefusedAndKept)
{
    writeFile("[General]\npetNickname=Mochi\n");
    ASSERT_TRUE(QFile::resize(path(), 60 << 20));
    const SafeFile::Stamp before = SafeFile::stampOf(path());
    IniSettingsStore store;
    EXPECT_EQ(store.readText("petNickname"), absent);
    store.userChangedASetting();
    EXPECT_EQ(store.writeBool("economical", true), std::unexpected(WriteError::notWritable));
    EXPECT_EQ(store.readBool("economical"), true) << "kept for this run";
    EXPECT_EQ(store.saveProblem(), QStringLiteral("the file is larger than any settings file"));
    EXPECT_EQ(SafeFile::stampOf(path()), before);
}

TEST_F(SettingsFile, WriteAfterAFailedOneSavesEverything)
{
    // A plain file where the settings folder should be.
    QFile blocker(home.path() + QStringLiteral("/Tumblefur"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    IniSettingsStore store;
    EXPECT_EQ(store.writeDouble("desktopPetY", 40.0), std::unexpected(WriteError::notWritable));
    ASSERT_TRUE(blocker.remove());
    EXPECT_TRUE(store.writeDouble("desktopPetPosition", 0.5));
    const QByteArray file = contents();
    EXPECT_TRUE(file.contains("desktopPetY=40\n")) << file.constData();
    EXPECT_TRUE(file.contains("desktopPetPosition=0.5\n")) << file.constData();
}

// Qt reads @Variant(…) and @DateTime(…) values from a binary stream, where a few bytes can ask for
// gigabytes: the first line here made Qt allocate 9.5 GB and abort. However the marker is spelled, such a
// value reads as absent; the line stays in the file like any other until its key is written.
TEST_F(SettingsFile, ValuesQtWouldReadAsBinaryObjectsReadAsAbsentAndStayUntilWritten)
{
    const char* const unsafeLines[] = {
        R"-(desktopPetScreen=@Variant(\0\0\0\xGGGGGGGG7f))-",
        R"-(desktopPetScreen=@DateTime(\0\0\0\x10\0\0\0\0\0))-",
        R"-(desktopPetScreen=a, @Variant(\0\0\0\x7f))-",
        R"-(desktopPetScreen="@Variant(\0\0\0\x7f)")-",
        R"-(desktopPetScreen=\x40Variant(\0\0\0\x7f))-",
        R"-(desktopPetScreen=\100Variant(\0\0\0\x7f))-",
        R"-(desktopPetScreen=\x10040\x56\x61riant(\0\0\0\x7f))-", // Qt keeps the low 16 bits
        "desktopPetScreen=@Vari\\\nant(x=1)",                     // a backslash joins the next line
    };
    // The temporary folder cannot be written: reading must not need it.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", (home.path() + QStringLiteral("/no-such-folder")).toUtf8());
    for (const char* line : unsafeLines) {
        SCOPED_TRACE(line);
        const QByteArray original =
            QByteArray("[General]\ndesktopPetPosition=0.3\n") + line + "\npetNickname=Mochi\n";
        writeFile(original);
        IniSettingsStore store;
        EXPECT_EQ(store.readText("desktopPetScreen"), absent);
        EXPECT_EQ(store.readDouble("desktopPetPosition"), 0.3);
        EXPECT_EQ(store.readText("petNickname"), QStringLiteral("Mochi"));
        EXPECT_FALSE(store.foreignFile());
        EXPECT_EQ(contents(), original) << "reading must not rewrite the file";

        ASSERT_TRUE(store.writeBool("economical", true));
        EXPECT_EQ(contents(), original + "economical=true\n");
        ASSERT_TRUE(store.writeText("desktopPetScreen", QStringLiteral("HDMI-1")));
        EXPECT_EQ(contents(), QByteArray("[General]\ndesktopPetPosition=0.3\ndesktopPetScreen=HDMI-1\n"
                                         "petNickname=Mochi\neconomical=true\n"));
    }
    qputenv("TMPDIR", savedTemp);
}

TEST_F(SettingsFile, OddTextsOfOurOwnAreKept)
{
    const QString texts[] = {
        QStringLiteral("@home"),
        QStringLiteral("Zoë 🐈‍⬛, \"the\" \\ brave;\ttabby"),
        QStringLiteral("Variant(1)"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        {
            IniSettingsStore store;
            ASSERT_TRUE(store.writeText("petNickname", text));
        }
        const QByteArray written = contents();
        const IniSettingsStore store;
        EXPECT_EQ(store.readText("petNickname"), text);
        EXPECT_EQ(contents(), written);
    }
}

TEST_F(SettingsFile, FileChangedWhileOpenIsReadAgainAndKept)
{
    IniSettingsStore store;
    ASSERT_TRUE(store.writeDouble("desktopPetSize", 64.0));
    // Another size than ours, so that the change shows even within the same clock tick.
    const QByteArray changed(
        "[General]\ndesktopPetSize=96.5\ndesktopPetScreen=@Variant(\\0\\0\\0\\xGGGGGGGG7f)\n");
    writeFile(changed);
    EXPECT_EQ(store.readText("desktopPetScreen"), absent);
    EXPECT_EQ(store.readDouble("desktopPetSize"), 96.5) << "the rest of the new file is read";
    ASSERT_TRUE(store.writeBool("economical", true));
    EXPECT_EQ(contents(), changed + "economical=true\n");
}

} // namespace

namespace {

// The file's lines without those of `keys` and the main section's header, so that what a store added can
// be set aside.
QList<QByteArray> linesWithout(const QByteArray& bytes, const QList<QByteArray>& keys)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line != "[General]" &&
            std::ranges::none_of(keys, [&](const QByteArray& key) { return line.startsWith(key + '='); }))
            lines.append(line);
    }
    return lines;
}

QByteArray manyKeys()
{
    QByteArray bytes("[Other]\n");
    for (int i = 0; i < 100'000; ++i)
        bytes += "key" + QByteArray::number(i) + "=some value " + QByteArray::number(i) + '\n';
    return bytes; // about 2 MB
}

} // namespace

// Hand-edited files: every line that is not one of the keys written here stays exactly as it was through
// the writes of a launch (the size migration), a change by the user and the ones at the end, and both this
// store and Qt's own reader read every value back.
TEST_F(SettingsFile, EveryOtherLineIsKeptThroughALaunchAChangeAndTheEnd)
{
    const struct {
        const char* what;
        QByteArray file;
        const char* nickname; // as read
    } cases[] = {
        {"a Latin-1 byte in a comment", "; caf\xe9 settings\n[General]\npetNickname=Mochi\n", "Mochi"},
        {"lines without '='", "# my notes\n[General]\npetNickname=Mochi\njust some words\n", "Mochi"},
        {"a continued line", "[General]\nlong=first \\\n  second\npetNickname=Mochi\n", "Mochi"},
        {"2 MB of other keys", "[General]\npetNickname=Mochi\n" + manyKeys(), "Mochi"},
        {"CR LF line ends", "[General]\r\npetNickname=Mochi\r\nother=1\r\n", "Mochi"},
        {"keys before any section, then another", "petNickname=Mochi\n[Window]\ngeometry=@Rect(1 2 3 4)\n",
         "Mochi"},
        {"no main section", "[Window]\nx=1\n", nullptr},
        {"a binary value of another key", "[General]\nfoo=@Variant(\\0\\0\\0\\x7f)\npetNickname=Mochi\n",
         "Mochi"},
        {"a nickname with quotes, a comma and a marker",
         "[General]\npetNickname=\"Tom, \\\"Jerry\\\" @Variant(x)\"\nother=2\n",
         "Tom, \"Jerry\" @Variant(x)"},
        {"a nickname with an emoji and a comment after it",
         "[General]\npetNickname=Zo\xc3\xab \xf0\x9f\x90\x88 ; the cat\nother=2\n",
         "Zo\xc3\xab \xf0\x9f\x90\x88"},
    };
    const QList<QByteArray> written{"compactDesktopSizeV2", "desktopPetSize", "economical",
                                    "desktopPetPosition", "desktopPetY"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.file);
        {
            IniSettingsStore store;
            EXPECT_FALSE(store.foreignFile());
            EXPECT_EQ(store.readText("petNickname"),
                      c.nickname ? Text(QString::fromUtf8(c.nickname)) : Text(absent));
            ASSERT_TRUE(store.writeDouble("desktopPetSize", 64.0));
            ASSERT_TRUE(store.writeBool("compactDesktopSizeV2", true));
            store.userChangedASetting();
            ASSERT_TRUE(store.writeBool("economical", true));
            ASSERT_TRUE(store.writeDouble("desktopPetPosition", 0.25));
            ASSERT_TRUE(store.writeDouble("desktopPetY", 12.0));
        }
        const QByteArray after = contents();
        EXPECT_EQ(linesWithout(after, written), linesWithout(c.file, written));

        const IniSettingsStore reread;
        QSettings qt(copyForQt(), QSettings::IniFormat);
        for (const char* key : {"desktopPetSize", "economical", "desktopPetPosition", "desktopPetY"}) {
            EXPECT_EQ(reread.readText(key), SettingsStore::textFrom(qt.value(key))) << key;
        }
        EXPECT_EQ(reread.readDouble("desktopPetPosition"), 0.25);
        EXPECT_EQ(reread.readBool("economical"), true);
        EXPECT_EQ(qt.value("petNickname").toString(), QString::fromUtf8(c.nickname));
    }
}

namespace {

// Every key Qt's own reader finds in `path`, with its value.
QVariantMap readByQt(const QString& path)
{
    const QSettings qt(path, QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : qt.allKeys())
        values.insert(key, qt.value(key));
    return values;
}

} // namespace

// Files that end where a crash or a hand edit left them: zeros where the last blocks should be, a quote
// or a backslash left open. Our keys are added where Qt reads them as keys: through QSettings, every key
// of the file reads as before and every key written reads back; a second run finds its keys again instead
// of adding them once more. Bytes that are not keys stay.
TEST_F(SettingsFile, KeysAreAddedWhereQtReadsThemWhateverTheFileEndsWith)
{
    const QByteArray zeros(4096, '\0');
    const struct {
        const char* what;
        QByteArray file;
        QByteArray keptTail; // bytes the file must still end with
    } cases[] = {
        {"a tail of zeros",
         "[General]\npetNickname=Mochi\neconomical=true\nforeign=keep\n[Other]\nx=1\n" + zeros, zeros},
        {"a tail of zeros in the main section", "[General]\npetNickname=Mochi\nforeign=keep\n" + zeros,
         zeros},
        {"an open quote at the end", "[General]\npetNickname=Mochi\nnote=\"remember\n", {}},
        {"an open quote without a newline", "[General]\npetNickname=Mochi\nnote=\"remember", {}},
        {"an open quote in another section", "[Other]\nnote=\"remember\n", {}},
        {"a backslash at the end without a newline", "[General]\npetNickname=Mochi\nlastDir=C:\\", {}},
        {"a backslash at the end of an open quote", "[General]\npetNickname=Mochi\nlastDir=\"C:\\", {}},
        {"a backslash at the end of another section", "[Other]\nlastDir=C:\\", {}},
        {"a backslash and a newline at the end of another section", "[Other]\nlastDir=C:\\\n", {}},
        {"a backslash and a lone CR at the end", "[General]\npetNickname=Mochi\nlastDir=C:\\\r", {}},
        {"a backslash before a lone CR ending the main section",
         "[General]\rpetNickname=Mochi\rlastDir=C:\\\r\r[Other]\rx=1\r",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.file);
        const QVariantMap before = readByQt(copyForQt());
        ASSERT_FALSE(before.isEmpty());
        QByteArray afterFirstRun;
        for (int run = 1; run <= 2; ++run) {
            {
                IniSettingsStore store;
                EXPECT_FALSE(store.foreignFile());
                if (c.file.contains("petNickname")) {
                    EXPECT_EQ(store.readText("petNickname"), QStringLiteral("Mochi"));
                }
                ASSERT_TRUE(store.writeDouble("desktopPetSize", 64.0));
                store.userChangedASetting();
                ASSERT_TRUE(store.writeBool("economical", false));
                ASSERT_TRUE(store.writeDouble("desktopPetPosition", 0.25));
                ASSERT_TRUE(store.writeText("desktopPetScreen", QStringLiteral("HDMI-1")));
            }
            if (run == 1)
                afterFirstRun = contents();
        }
        EXPECT_EQ(contents(), afterFirstRun) << "the second run added its keys again";
        EXPECT_TRUE(contents().endsWith(c.keptTail));

        QVariantMap after = readByQt(copyForQt());
        EXPECT_EQ(after.take("desktopPetSize"), QVariant("64"));
        EXPECT_EQ(after.take("economical"), QVariant("false"));
        EXPECT_EQ(after.take("desktopPetPosition"), QVariant("0.25"));
        EXPECT_EQ(after.take("desktopPetScreen"), QVariant("HDMI-1"));
        QVariantMap expected = before;
        expected.remove("economical");
        EXPECT_EQ(after, expected);

        // A line the user adds by hand afterwards (echo >> the file) is a key of its own in the last
        // section, unless the file ends with bytes of theirs that are not a line.
        if (c.keptTail.isEmpty()) {
            const QVariantMap saved = readByQt(copyForQt());
            writeFile(contents() + "byHand=1\n");
            QVariantMap appended = readByQt(copyForQt());
            const QString added =
                appended.contains("Other/byHand") ? QStringLiteral("Other/byHand") : QStringLiteral("byHand");
            EXPECT_EQ(appended.take(added), QVariant("1"));
            EXPECT_EQ(appended, saved);
        }
    }
}

// A settings file kept with the user's dotfiles (GNU Stow and the like) is a link the user made in their
// own folder: it is followed, and the file it leads to is replaced in its own folder. A link that someone
// else could have placed, in a folder others may write to or owned by another user, is neither read nor
// written through (what it leads to, say ~/.aws/credentials, would come back as a copy in the shared
// folder): the link itself is replaced by what this run wrote, as any other file in its place.
TEST_F(SettingsFile, ALinkIsFollowedOnlyWhereTheUserAloneCouldHaveMadeIt)
{
    const bool root = ::geteuid() == 0;
    // Where folders are made group-writable (user private groups: umask 002), the group is the user's own.
    const group* own = ::getgrgid(::getegid());
    const bool ownGroupIsPrivate = own && (!own->gr_mem || !own->gr_mem[0]);
    constexpr gid_t sharedGroup = 65534;
    const struct {
        const char* what;
        mode_t folderMode;
        bool linkOfAnotherUser;
        bool followed;
        bool folderOfASharedGroup = false;
    } cases[] = {
        {"the user's own folder", 0700, false, true},
        {"a folder others may read", 0755, false, true},
        {"a folder others may write", 0777, false, false},
        {"a sticky shared folder", 01777, false, false},
        {"a link of another user", 0755, true, false},
        {"a folder the user's private group may write", 0775, false, true},
        {"a folder a shared group may write", 0775, false, false, true},
    };
    const QString folder = home.filePath(QStringLiteral("Tumblefur"));
    const QString dotfiles = home.filePath(QStringLiteral("dotfiles/tumblefur"));
    const QString target = dotfiles + QStringLiteral("/Tumblefur.conf");
    const QByteArray original("[General]\npetNickname=Mochi\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.linkOfAnotherUser || c.folderOfASharedGroup) && !root) {
            std::printf("skipped: only root can give a link or a folder to another user or group\n");
            continue;
        }
        if ((c.folderMode & S_IWGRP) && !c.folderOfASharedGroup && !ownGroupIsPrivate) {
            std::printf("skipped: this user's group is not theirs alone\n");
            continue;
        }
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(dotfiles));
        writeAll(target, original);
        ASSERT_EQ(::symlink("../dotfiles/tumblefur/Tumblefur.conf", QFile::encodeName(path()).constData()),
                  0);
        if (c.linkOfAnotherUser) {
            ASSERT_EQ(::lchown(QFile::encodeName(path()).constData(), 65534, 65534), 0);
        }
        if (c.folderOfASharedGroup) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ::geteuid(), sharedGroup), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        {
            IniSettingsStore store;
            EXPECT_EQ(store.readText("petNickname"),
                      c.followed ? Text(QStringLiteral("Mochi")) : Text(absent));
            store.userChangedASetting();
            ASSERT_TRUE(store.writeBool("economical", true));
            ASSERT_TRUE(store.writeDouble("desktopPetSize", 64.0));
        }
        EXPECT_EQ(QFileInfo(path()).isSymLink(), c.followed);
        EXPECT_EQ(readAll(target),
                  c.followed
                      ? QByteArray("[General]\npetNickname=Mochi\neconomical=true\ndesktopPetSize=64\n")
                      : original);
        EXPECT_EQ(contents(), c.followed ? readAll(target)
                                         : QByteArray("[General]\neconomical=true\ndesktopPetSize=64\n"));
        // Nothing of ours is left in either folder.
        EXPECT_EQ(QDir(dotfiles).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Tumblefur.conf"});
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Tumblefur.conf"});
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
}

// A save killed half-way leaves its temporary file (as large as the settings); the next start removes the
// ones of ours that no save is writing any more, however soon it comes, and nothing else. A save under way
// holds a lock on its file, whatever the file's age.
TEST_F(SettingsFile, TemporaryFilesOfSavesCutShortAreRemovedAtStart)
{
    writeFile("[General]\npetNickname=Mochi\n");
    const QString folder = home.filePath(QStringLiteral("Tumblefur"));
    const auto make = [&](const QString& name, int secondsAgo) {
        const QString file = folder + u'/' + name;
        writeAll(file, "half a save");
        const timespec time{std::time(nullptr) - secondsAgo, 0};
        const timespec times[2] = {time, time};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        return file;
    };
    constexpr int longAgo = 3600;
    make(QStringLiteral(".Tumblefur.conf.3k9x0a1b2c.new"), longAgo); // a killed save
    make(QStringLiteral(".Tumblefur.conf.zz1.new"), 10);             // one killed just before this start
    make(QStringLiteral(".Tumblefur.conf.5f2b.new"), 0);             // one a save is making this moment
    // A save under way on a slow disk: its file is old, but the save holds it.
    const int writing = ::open(
        QFile::encodeName(make(QStringLiteral(".Tumblefur.conf.s10w.new"), longAgo)).constData(), O_RDONLY);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);
    make(QStringLiteral(".Tumblefur.conf.backup.NEW"), longAgo); // not a name we make
    make(QStringLiteral(".Tumblefur.conf.new"), longAgo);        // nor this
    make(QStringLiteral(".other.conf.3k9x0a.new"), longAgo);     // another file's
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("elsewhere")),
                            folder + QStringLiteral("/.Tumblefur.conf.link1.new")));

    const IniSettingsStore store;
    ::close(writing);
    EXPECT_EQ(store.readText("petNickname"), QStringLiteral("Mochi"));
    QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{".Tumblefur.conf.5f2b.new", ".Tumblefur.conf.backup.NEW",
                                 ".Tumblefur.conf.link1.new", ".Tumblefur.conf.new",
                                 ".Tumblefur.conf.s10w.new", ".other.conf.3k9x0a.new", "Tumblefur.conf"}));
}

// A save that fails says why, once, on standard error, and tells its reason to whoever shows the settings
// until a save succeeds.
TEST_F(SettingsFile, AFailedSaveIsSaidOnceWithItsReasonUntilASaveSucceeds)
{
    static QStringList said;
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { said.append(message); });
    // A plain file where the settings folder should be.
    writeAll(home.filePath(QStringLiteral("Tumblefur")), "in the way");

    IniSettingsStore store;
    EXPECT_EQ(store.saveProblem(), QString());
    EXPECT_FALSE(store.writeDouble("desktopPetY", 40.0));
    const QString problem = store.saveProblem();
    EXPECT_TRUE(problem.contains(QString::fromLocal8Bit(std::strerror(EEXIST))) ||
                problem.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
        << qPrintable(problem);
    EXPECT_FALSE(store.writeDouble("desktopPetPosition", 0.5));
    EXPECT_EQ(store.saveProblem(), problem);
    ASSERT_EQ(said.size(), 1) << qPrintable(said.join(u'\n'));
    EXPECT_TRUE(said.front().contains("can't be saved")) << qPrintable(said.front());
    EXPECT_TRUE(said.front().contains(problem)) << qPrintable(said.front());
    EXPECT_TRUE(said.front().contains(path())) << qPrintable(said.front());

    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("Tumblefur"))));
    EXPECT_TRUE(store.writeBool("economical", true));
    EXPECT_EQ(store.saveProblem(), QString());
    // A failure after a success is a new one, said again.
    ASSERT_TRUE(QDir(home.filePath(QStringLiteral("Tumblefur"))).removeRecursively());
    writeAll(home.filePath(QStringLiteral("Tumblefur")), "in the way again");
    EXPECT_FALSE(store.writeBool("economical", false));
    EXPECT_FALSE(store.saveProblem().isEmpty());
    EXPECT_EQ(said.size(), 2);
    qInstallMessageHandler(previous);
}

// Texts as the user may name a cat: written and read back exactly, by this store and by Qt's reader.
TEST_F(SettingsFile, AnyNicknameComesBackAsWritten)
{
    const QString nicknames[] = {
        QStringLiteral("Tom, \"Jerry\" @Variant(x)"),
        QStringLiteral("@Variant(1)"),
        QStringLiteral("@DateTime(x)"),
        QStringLiteral("@@at"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("a, b, c"),
        QStringLiteral("Zoë 🐈‍⬛"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("semi;colon = eq"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("tab\tand\nnewline"),
        QString(QChar(1)) + QStringLiteral("1f after a control character"),
        QString(),
    };
    writeFile("[General]\nmine=kept\n");
    for (const QString& nickname : nicknames) {
        SCOPED_TRACE(nickname.toStdString());
        {
            IniSettingsStore store;
            ASSERT_TRUE(store.writeText("petNickname", nickname));
        }
        const IniSettingsStore store;
        EXPECT_EQ(store.readText("petNickname"), nickname);
        EXPECT_EQ(store.readText("mine"), QStringLiteral("kept"));
        const QSettings qt(copyForQt(), QSettings::IniFormat);
        EXPECT_EQ(qt.value("petNickname"), QVariant(nickname));
    }
}

// Values as a person may write them read the same here as through Qt's own reader.
TEST_F(SettingsFile, HandWrittenValuesReadAsQtReadsThem)
{
    const QByteArray values[] = {
        "0.45",
        "\"0.5\"",
        "a, b",
        "@@x",
        "@ByteArray(ab)",
        "\"x;y\" ; c",
        "\\x41\\102z",
        "  spaced  ",
        "\"  kept  \"",
        "a\\\n b",
        "@Rect(1 2 3 4)",
        "@Size(5 6)",
        "@Invalid()",
        "100%",
        "\"multi\nline\"",
        "a, @@b",
        "a, @ByteArray(c)",
        "tail\\",
        "\\x",
        "x=y=z",
        "\"un\" quoted",
        "caf\xe9",
        "\xf0\x9f\x90\x88",
        "",
        "\\q\\u\\?",
        "caf\xe9 au lait",
        "a\xe9, b",
    };
    int fileNumber = 0;
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.constData());
        // A file of its own each time: Qt keeps what it read of a path while its size and time stay.
        const QString file = home.filePath(QStringLiteral("values-%1.conf").arg(++fileNumber));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[General]\nkey=" + value + "\nafter=1\n");
        out.close();
        const IniSettingsStore store(file);
        const QSettings qt(file, QSettings::IniFormat);
        EXPECT_EQ(store.value("key"), qt.value("key"));
        EXPECT_EQ(store.value("after"), qt.value("after"));
    }
}

// Where a file starts with a UTF-8 byte-order mark (as some Windows editors save it), Qt keeps the blanks
// before a key on the first line as part of the key: here too, whichever keys Qt finds.
TEST_F(SettingsFile, KeysAfterAByteOrderMarkReadAsQtReadsThem)
{
    const QByteArray files[] = {
        "\xef\xbb\xbf petNickname=Mochi\neconomical=true\n",
        "\xef\xbb\xbf\t economical=true\n",
        "\xef\xbb\xbf\n petNickname=Mochi\n",
        "\xef\xbb\xbf ;a comment\n petNickname=Mochi\n",
        "\xef\xbb\xbf [General]\n petNickname=Mochi\n",
        "\xef\xbb\xbfpetNickname=Mochi\n",
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toPercentEncoding().constData());
        writeFile(file);
        const IniSettingsStore store;
        const QSettings qt(copyForQt(), QSettings::IniFormat);
        for (const char* key : {"petNickname", "economical"})
            EXPECT_EQ(store.value(key), qt.value(key)) << key;
    }
}

// Without HOME and XDG_CONFIG_HOME there is no place for the file: nothing is written anywhere (never to
// /.config), and what the program writes still holds for the run.
TEST(SettingsPlace, WithoutHomeOrXdgConfigHomeNothingIsSaved)
{
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const struct {
        const char* home;
        const char* config;
        const char* expected;
    } cases[] = {
        {"/home/u", "/cfg", "/cfg/Tumblefur/Tumblefur.conf"},
        {"/home/u", "", "/home/u/.config/Tumblefur/Tumblefur.conf"},
        {"/home/u", "relative", "/home/u/.config/Tumblefur/Tumblefur.conf"},
        {"", "", ""},
        {"relative", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        qputenv("HOME", c.home);
        qputenv("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(IniSettingsStore::standardFilePath(), QString::fromLatin1(c.expected));
    }
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    IniSettingsStore store;
    store.userChangedASetting();
    EXPECT_EQ(store.writeBool("economical", true), std::unexpected(WriteError::notWritable));
    EXPECT_EQ(store.readBool("economical"), true);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/.config/Tumblefur")));
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

// A home or settings folder whose name is not valid UTF-8 (an old Latin-1 user name) is the one used: Qt
// cannot spell it, and the name it reads instead is another folder, which would be made beside it.
TEST(SettingsPlace, AFolderWhoseNameIsNotUtf8IsTheOneUsed)
{
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Files by their bytes, as Qt cannot name them.
    const auto bytesAt = [](const QByteArray& path) {
        QByteArray bytes(4096, '\0');
        const int in = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = in >= 0 ? ::read(in, bytes.data(), size_t(bytes.size())) : -1;
        if (in >= 0)
            ::close(in);
        return got >= 0 ? bytes.first(got) : QByteArray("<none>");
    };
    const struct {
        const char* variable;
        const char* below; // from the variable's folder to the settings file
    } cases[] = {
        {"XDG_CONFIG_HOME", "/Tumblefur/Tumblefur.conf"},
        {"HOME", "/.config/Tumblefur/Tumblefur.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        QTemporaryDir parent;
        const QByteArray folder = QFile::encodeName(parent.path()) + "/jos\xe9";
        const QByteArray file = folder + c.below;
        for (qsizetype slash = folder.size(); slash > 0; slash = file.indexOf('/', slash + 1))
            ASSERT_EQ(::mkdir(file.first(slash).constData(), 0700), 0);
        const int out = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        const QByteArray original("[General]\npetNickname=Mochi\n");
        EXPECT_EQ(::write(out, original.constData(), size_t(original.size())), original.size());
        ::close(out);
        qunsetenv("XDG_CONFIG_HOME");
        qputenv(c.variable, folder);
        {
            IniSettingsStore store;
            EXPECT_EQ(store.readText("petNickname"), QStringLiteral("Mochi"));
            ASSERT_TRUE(store.writeBool("economical", true));
        }
        EXPECT_EQ(bytesAt(file), original + "economical=true\n");
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(folder))) << "the folder Qt reads is made";
    }
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}
