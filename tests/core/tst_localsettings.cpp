/*
 * Tests that LocalSettings reads, corrects, saves and merges the INI configuration kept in an
 * application folder, along with its backup copy, alarm sound paths and client log. Each test uses
 * a fresh temporary directory as that folder and writes raw INI bytes into it, so line endings,
 * key case and odd values reach the parser exactly as written. SdkLog hands load, save and apply
 * callbacks that record every conversion switch and post-save call, and these counts are checked
 * alongside the file bytes. The fields table lets data-driven rows name a record member by string
 * and read it back as a QVariant.
 */
#include "cinisettings.h"
#include "clock.h"
#include "localsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare the same here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opens, is truncated, and every byte is written, so a short write fails
// the calling QVERIFY.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

using Getter = std::function<QVariant(const LocalSettings &)>;
// Stringizes the member name as the key and wraps the member's value in a QVariant, so the name in
// the table always matches the member actually read.
#define FIELD(x) {QStringLiteral(#x), [](const LocalSettings &s) { return QVariant(s.x); }}
// Lists record members by name so tests can pick one per data row and compare the whole record
// field by field.
const QList<QPair<QString, Getter>> fields = {
    FIELD(RecordSize), FIELD(AutoStart), FIELD(AutoLogin), FIELD(DisplayChannelInfo),
    FIELD(AlarmVideo), FIELD(AlarmReport), FIELD(ResumeLastTask), FIELD(ShowChannelName),
    FIELD(UseAccessory), FIELD(SingleMulty), FIELD(AlarmEmail), FIELD(OfflineEmail),
    FIELD(MultiPage), FIELD(SupportMatrix), FIELD(MatrixMultiScheme), FIELD(AutoShowHelp),
    FIELD(ShowControlPanel), FIELD(SupportEmail), FIELD(SupportModifyPwd), FIELD(SupportTalk),
    FIELD(SupportTour), FIELD(SupportAudio), FIELD(DefaultFluency), FIELD(LogLevel),
    FIELD(WndCountType), FIELD(MapType), FIELD(Language), FIELD(RecordPath), FIELD(PicPath),
    FIELD(Version), FIELD(ServerIP), FIELD(ServerPort), FIELD(UserName), FIELD(Password),
    FIELD(VideoStorageFormat), FIELD(MatrixSearchPort)};
#undef FIELD

// Searches the table in order; a name that is not listed gives an invalid QVariant, which never
// equals a valid expected value, so a misspelled row fails instead of passing.
QVariant field(const LocalSettings &s, const QString &name)
{
    for (const auto &f : fields) {
        if (f.first == name)
            return f.second(s);
    }
    return QVariant();
}

// Records the SDK calls that loading and saving make.
struct SdkLog
{
    // Holds one entry per setConvertToMp4 call in call order, so a test can check both how many
    // calls were made and the latest value.
    QList<bool> convert;
    // Counts afterSave calls; load is expected to leave it at 0 and each save or apply to add 1.
    int afterSave = 0;
    // The callbacks capture this, so the SdkLog must outlive every load, save or apply that is
    // given the returned object.
    LocalSettingsSdk sdk()
    {
        LocalSettingsSdk s;
        s.setConvertToMp4 = [this](bool on) { convert.append(on); };
        s.afterSave = [this] { ++afterSave; };
        return s;
    }
};

} // namespace

// Qt Test runs each private slot as a test function, with a _data slot supplying the rows for the
// function of the same name.
class TstLocalSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function, so each test starts with an empty folder and
    // no config, backup, sound or log file.
    void init();

    void loadAppliesDefaultsAndCorrections_data();
    void loadAppliesDefaultsAndCorrections();
    void missingFileGivesDefaultsAndFolders();
    void shippedConfigMatchesDefaults();
    void storageFormatSwitchesConversion_data();
    void storageFormatSwitchesConversion();

    void saveWritesItsKeysInOrder();
    void saveLeavesOtherKeys();
    void valuesNotHeldStayAsWritten_data();
    void valuesNotHeldStayAsWritten();
    void tempConfigRestoresMissingFile_data();
    void tempConfigRestoresMissingFile();
    void tempConfigNeverOverwrites();
    void backupWithPasswordIsOwnerOnly();
    void applyDeletesTempConfig();
    void applyTellsTheSdkTheStorageFormat_data();
    void applyTellsTheSdkTheStorageFormat();
    void applyFollowsAnotherWriter();

    void soundDefaultsAndUpload();
    void clientLogLines();
    void clientLogStaysBounded();

private:
    // The temporary directory stands for the application folder that every path helper on
    // LocalSettings is built from.
    QString app() const { return m_dir->path(); }
    // Resetting it deletes the previous QTemporaryDir, whose destructor removes that directory, so
    // files from one test never reach the next.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TstLocalSettings::init()
{
    // A new temporary directory for each test keeps the rows of a data-driven test apart as well.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TstLocalSettings::loadAppliesDefaultsAndCorrections_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // An empty file column means no config is written at all, so the row checks the default for a
    // missing file.
    QTest::newRow("RecordSize absent") << QByteArray() << "RecordSize" << QVariant(300);
    QTest::newRow("RecordSize 0") << QByteArray("[LocalSet_Info]\r\nRecordSize=0\r\n") << "RecordSize" << QVariant(300);
    // A negative length would cut a piece at every check (15 s).
    QTest::newRow("RecordSize -300") << QByteArray("[LocalSet_Info]\r\nRecordSize=-300\r\n") << "RecordSize" << QVariant(300);
    // A positive length is kept as written, unlike zero or a negative length, which both fall back
    // to 300.
    QTest::newRow("RecordSize 600") << QByteArray("[LocalSet_Info]\r\nRecordSize=600\r\n") << "RecordSize" << QVariant(600);
    // Lower-case section and key names still reach RecordSize, so lookup ignores case.
    QTest::newRow("key case ignored") << QByteArray("[localset_info]\r\nrecordsize=60\r\n") << "RecordSize" << QVariant(60);
    QTest::newRow("DefaultFluency absent") << QByteArray() << "DefaultFluency" << QVariant(0);
    QTest::newRow("DefaultFluency 6") << QByteArray("[LocalSet_Info]\r\nDefaultFluency=6\r\n") << "DefaultFluency" << QVariant(6);
    // DefaultFluency is kept from 0 to 6; 7 and -1 are both out of range and give 1, not the 0
    // used when the key is absent.
    QTest::newRow("DefaultFluency 7") << QByteArray("[LocalSet_Info]\r\nDefaultFluency=7\r\n") << "DefaultFluency" << QVariant(1);
    QTest::newRow("DefaultFluency -1") << QByteArray("[LocalSet_Info]\r\nDefaultFluency=-1\r\n") << "DefaultFluency" << QVariant(1);
    // Only h264 is kept as a storage format; avi and an absent key both give mp4.
    QTest::newRow("format avi") << QByteArray("[LocalSet_Info]\r\nVideoStorageFormat=avi\r\n") << "VideoStorageFormat" << QVariant("mp4");
    QTest::newRow("format absent") << QByteArray() << "VideoStorageFormat" << QVariant("mp4");
    QTest::newRow("format h264") << QByteArray("[LocalSet_Info]\r\nVideoStorageFormat=h264\r\n") << "VideoStorageFormat" << QVariant("h264");
    // AlarmReport and SupportMatrix load as true whatever the file says.
    QTest::newRow("AlarmReport forced") << QByteArray("[LocalSet_Info]\r\nAlarmReport=false\r\n") << "AlarmReport" << QVariant(true);
    QTest::newRow("SupportMatrix forced") << QByteArray("[LocalSet_Info]\r\nSupportMatrix=false\r\n") << "SupportMatrix" << QVariant(true);
    QTest::newRow("SupportTalk absent") << QByteArray() << "SupportTalk" << QVariant(true);
    // SupportTalk and ShowControlPanel live in the [LocalSet] section, not in [LocalSet_Info] like
    // most local keys.
    QTest::newRow("SupportTalk false") << QByteArray("[LocalSet]\r\nSupportTalk=false\r\n") << "SupportTalk" << QVariant(false);
    QTest::newRow("ShowControlPanel false") << QByteArray("[LocalSet]\r\nShowControlPanel=false\r\n") << "ShowControlPanel" << QVariant(false);
    QTest::newRow("WndCountType absent") << QByteArray() << "WndCountType" << QVariant(7);
    // Beyond 32 bits: not cut to the low bits (4294967297 would be 1, 4294967299 would be 3).
    QTest::newRow("DefaultFluency beyond 32 bits") << QByteArray("[LocalSet_Info]\r\nDefaultFluency=4294967297\r\n") << "DefaultFluency" << QVariant(0);
    // 4294967299 does not fit in 32 bits, so WndCountType falls back to its default of 7.
    QTest::newRow("WndCountType beyond 32 bits") << QByteArray("[LocalSet_Info]\r\nWndCountType=4294967299\r\n") << "WndCountType" << QVariant(7);
    QTest::newRow("WndCountType 3") << QByteArray("[LocalSet_Info]\r\nWndCountType=3\r\n") << "WndCountType" << QVariant(3);
    QTest::newRow("AutoLogin") << QByteArray("[Login_Info]\r\nAutoLogin=true\r\n") << "AutoLogin" << QVariant(true);
    QTest::newRow("ServerIP") << QByteArray("[Login_Info]\r\nServerIP=10.1.2.3\r\nServerPort=9000\r\n") << "ServerIP" << QVariant("10.1.2.3");
    QTest::newRow("ServerPort") << QByteArray("[Login_Info]\r\nServerPort=9000\r\n") << "ServerPort" << QVariant("9000");
    // An empty Language value is replaced by English, while a non-empty one is kept.
    QTest::newRow("Language empty") << QByteArray("[skin]\r\nLanguage=\r\n") << "Language" << QVariant("English");
    QTest::newRow("Language Chinese") << QByteArray("[skin]\r\nLanguage=Chinese\r\n") << "Language" << QVariant("Chinese");
    QTest::newRow("Version absent") << QByteArray() << "Version" << QVariant("V3.00.T.20180508");
    QTest::newRow("Version given") << QByteArray("[LocalSet_Info]\r\nVersion=V9\r\n") << "Version" << QVariant("V9");
    QTest::newRow("MapType") << QByteArray("[LocalSet_Info]\r\nMapType=2\r\n") << "MapType" << QVariant(2);
    QTest::newRow("MultiPage") << QByteArray("[LocalSet_Info]\r\nMultiPage=true\r\n") << "MultiPage" << QVariant(true);
    // Login name and password stay empty after a load even when the file has them.
    QTest::newRow("UserName not read") << QByteArray("[Login_Info]\r\nUserName=admin\r\nPassword=AB\r\n") << "UserName" << QVariant(QString());
    QTest::newRow("Password not read") << QByteArray("[Login_Info]\r\nUserName=admin\r\nPassword=AB\r\n") << "Password" << QVariant(QString());
}

// Load must return 0 for every row, including those with out-of-range or missing values.
void TstLocalSettings::loadAppliesDefaultsAndCorrections()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    if (!file.isEmpty())
        QVERIFY(writeAll(LocalSettings::configPath(app()), file));
    LocalSettings s;
    SdkLog log;
    QCOMPARE(s.load(app(), log.sdk()), 0);
    // The leading :: picks the free helper, since the local QString variable named field hides it.
    QCOMPARE(::field(s, field), expected);
}

void TstLocalSettings::missingFileGivesDefaultsAndFolders()
{
    LocalSettings s;
    // The record is given non-default values before the load, to show that load resets RecordSize
    // and Language rather than keeping what the record held.
    s.RecordSize = 0;
    s.Language.clear();
    SdkLog log;
    s.load(app(), log.sdk());
    // With no config file the picture and record folders default to subfolders of the application
    // folder.
    QCOMPARE(s.RecordPath, app() + "/Records");
    QCOMPARE(s.PicPath, app() + "/Pictures");
    QVERIFY(QDir(s.RecordPath).exists());
    QVERIFY(QDir(s.PicPath).exists());
    QCOMPARE(s.RecordSize, 300);
    QCOMPARE(s.Language, QString("English"));
    // Load fills in defaults and creates folders without writing a config file.
    QVERIFY2(!QFile::exists(LocalSettings::configPath(app())), "loading writes nothing");

    // Folders with missing parents are created too.
    const QString deep = app() + "/a/b/rec";
    // The path is written as UTF-8 bytes, since the temporary folder's path may hold non-ASCII
    // characters.
    QVERIFY(writeAll(LocalSettings::configPath(app()),
                     "[LocalSet_Info]\r\nRecordPath=" + deep.toUtf8() + "\r\n"));
    LocalSettings t;
    t.load(app(), log.sdk());
    QCOMPARE(t.RecordPath, deep);
    // The record folder is created with every missing parent, here a and b as well as rec.
    QVERIFY(QDir(deep).exists());
}

// Keeps the shipped Config.ini in line with the code's defaults, so loading it gives the same
// record as loading no file.
void TstLocalSettings::shippedConfigMatchesDefaults()
{
    LocalSettings fromNothing;
    SdkLog log;
    fromNothing.load(app(), log.sdk());

    QTemporaryDir other;
    // The shipped file goes to a second folder so that the defaults load in app() sees no config
    // at all.
    QVERIFY(QFile::copy(clienttest::sourceDir("/resources/app/Config.ini"), LocalSettings::configPath(other.path())));
    LocalSettings shipped;
    shipped.load(other.path(), log.sdk());
    for (const auto &f : fields) {
        // The two folders default to paths under their own application folder, which differ
        // between app() and other.
        if (f.first == "RecordPath" || f.first == "PicPath")
            continue;
        // QVERIFY2 names the field whose value differs, so a mismatch says which default and which
        // shipped value disagree.
        QVERIFY2(f.second(fromNothing) == f.second(shipped), qPrintable(f.first));
    }
    // These keys are not members of the record, so they are read straight from the INI to check
    // that the shipped file still carries them.
    CIniSettings ini(LocalSettings::configPath(other.path()));
    QCOMPARE(ini.value("Login_Info/WebPort").toString(), QString("8088"));
    QCOMPARE(ini.value("LocalSet_Info/Com").toString(), QString("Com1"));
    QCOMPARE(ini.value("LocalSet_Info/BaudRate").toString(), QString("9600"));
    QCOMPARE(ini.value("LocalSet_Info/SendTimes").toInt(), 2);
    QCOMPARE(ini.value("LocalSet_Info/SendInterval").toInt(), 1);
    QCOMPARE(ini.value("skin/Style").toString(), QString("Pellmark"));
}

void TstLocalSettings::storageFormatSwitchesConversion_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("convert");
    QTest::newRow("absent") << QByteArray() << true;
    QTest::newRow("mp4") << QByteArray("[LocalSet_Info]\r\nVideoStorageFormat=mp4\r\n") << true;
    QTest::newRow("avi") << QByteArray("[LocalSet_Info]\r\nVideoStorageFormat=avi\r\n") << true;
    QTest::newRow("h264") << QByteArray("[LocalSet_Info]\r\nVideoStorageFormat=h264\r\n") << false;
}

// Load turns the storage format into exactly one conversion call: true for mp4, for avi and for a
// missing key, and false only for h264.
void TstLocalSettings::storageFormatSwitchesConversion()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, convert);
    if (!file.isEmpty())
        QVERIFY(writeAll(LocalSettings::configPath(app()), file));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    QCOMPARE(log.convert, QList<bool>{convert});
    // Load alone must not count as a save.
    QCOMPARE(log.afterSave, 0);
}

void TstLocalSettings::saveWritesItsKeysInOrder()
{
    // Loading into an empty folder first sets every field to its default, so the only values that
    // differ from the reference file are the ones set below.
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    s.AutoLogin = true;
    s.DisplayChannelInfo = true;
    s.RecordSize = 600;
    s.RecordPath = "/data/rec";
    s.PicPath = "/data/pic dir";
    s.VideoStorageFormat = "h264";
    s.UseAccessory = true;
    s.SingleMulty = true;
    s.MapType = 2;
    s.Language = "Chinese";
    // Not saved by this record:
    s.DefaultFluency = 5;
    s.AutoShowHelp = true;
    s.ServerIP = "10.0.0.1";
    s.UserName = "admin";
    s.Password = "secret";
    QCOMPARE(s.save(app(), log.sdk()), 0);
    QCOMPARE(log.afterSave, 1);
    // The comparison is byte-exact, so key order, CRLF line endings, spaces kept in paths and the
    // set of keys written are all fixed by the reference file.
    QCOMPARE(readAll(LocalSettings::configPath(app())), readAll(clienttest::testData("/ini/config-saved.ini")));
}

void TstLocalSettings::saveLeavesOtherKeys()
{
    const QString config = LocalSettings::configPath(app());
    // The blank line before [LocalSet] is part of the existing layout that a save must keep.
    QVERIFY(writeAll(config, "[LocalSet_Info]\r\nDefaultFluency=3\r\nAlarmReport=false\r\n\r\n"
                             "[LocalSet]\r\nSupportTalk=false\r\n"));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    // Neither change should reach the file: DefaultFluency stays 3 and SupportTalk stays false.
    s.DefaultFluency = 6;
    s.SupportTalk = true;
    s.save(app(), log.sdk());
    const QByteArray bytes = readAll(config);
    // AlarmReport, forced true at load, is written back as true in the place of the old line, and
    // the section still starts with the untouched DefaultFluency=3.
    QVERIFY2(bytes.startsWith("[LocalSet_Info]\r\nDefaultFluency=3\r\nAlarmReport=true\r\n"), bytes);
    QVERIFY2(bytes.contains("\r\n[LocalSet]\r\nSupportTalk=false\r\n"), bytes);
}

// A stored value the record cannot hold or show as written is not used cut or renamed: the field
// takes its default (told, unless the value names what is used in another spelling), a save
// leaves the file's value as written, and a change of the field is written.
void TstLocalSettings::valuesNotHeldStayAsWritten_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("used");
    QTest::addColumn<bool>("told");
    // An invalid QVariant here also means the second half of the test, which changes the field and
    // saves, is skipped.
    QTest::addColumn<QVariant>("changed"); // invalid: a field the program never writes
    QTest::addColumn<QByteArray>("changedLine");
    // Most keys tested live in LocalSet_Info; the search port lives in Matrix_Info under the key
    // SearchPort, while the record member is named MatrixSearchPort.
    const QString local = QStringLiteral("LocalSet_Info");
    const QString matrix = QStringLiteral("Matrix_Info");
    QTest::newRow("length beyond 32 bits") << local << QByteArray("RecordSize=99999999999") << "RecordSize" << QVariant(300)
                                           << true << QVariant(600) << QByteArray("RecordSize=600");
    QTest::newRow("negative length") << local << QByteArray("RecordSize=-300") << "RecordSize" << QVariant(300) << true
                                     << QVariant(120) << QByteArray("RecordSize=120");
    QTest::newRow("length in words") << local << QByteArray("RecordSize=ten") << "RecordSize" << QVariant(300) << true
                                     << QVariant(60) << QByteArray("RecordSize=60");
    // H264 in capitals is used as h264 without being reported, since it names a format the program
    // knows.
    QTest::newRow("format in capitals") << local << QByteArray("VideoStorageFormat=H264") << "VideoStorageFormat"
                                        << QVariant("h264") << false << QVariant("mp4") << QByteArray("VideoStorageFormat=mp4");
    QTest::newRow("unknown format") << local << QByteArray("VideoStorageFormat=avi") << "VideoStorageFormat" << QVariant("mp4")
                                    << true << QVariant("h264") << QByteArray("VideoStorageFormat=h264");
    QTest::newRow("map type beyond 32 bits") << local << QByteArray("MapType=99999999999") << "MapType" << QVariant(0) << true
                                             << QVariant(1) << QByteArray("MapType=1");
    // Read, never written: a number is taken as written, one the field cannot hold (its low bits
    // would be 2 and 1001) gives the default and is told.
    QTest::newRow("log level") << local << QByteArray("LogLevel=3") << "LogLevel" << QVariant(3) << false << QVariant()
                               << QByteArray();
    QTest::newRow("negative log level") << local << QByteArray("LogLevel=-1") << "LogLevel" << QVariant(-1) << false
                                        << QVariant() << QByteArray();
    QTest::newRow("log level beyond 32 bits") << local << QByteArray("LogLevel=4294967298") << "LogLevel" << QVariant(0)
                                              << true << QVariant() << QByteArray();
    // 9101 fits and is taken as written; a value that does not fit or is not a number gives the
    // default 9999 and is reported.
    QTest::newRow("search port") << matrix << QByteArray("SearchPort=9101") << "MatrixSearchPort" << QVariant(9101) << false
                                 << QVariant() << QByteArray();
    QTest::newRow("search port beyond 32 bits") << matrix << QByteArray("SearchPort=4294968297") << "MatrixSearchPort"
                                                << QVariant(9999) << true << QVariant() << QByteArray();
    QTest::newRow("search port in words") << matrix << QByteArray("SearchPort=ninety") << "MatrixSearchPort"
                                          << QVariant(9999) << true << QVariant() << QByteArray();
}

void TstLocalSettings::valuesNotHeldStayAsWritten()
{
    QFETCH(QString, section);
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QVariant, used);
    QFETCH(bool, told);
    QFETCH(QVariant, changed);
    QFETCH(QByteArray, changedLine);
    const QString config = LocalSettings::configPath(app());
    // The file holds a single section with that one line, so any other key a save adds shows what
    // save writes beyond it.
    QVERIFY(writeAll(config, "[" + section.toLatin1() + "]\r\n" + line + "\r\n"));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    QCOMPARE(::field(s, field), used);
    // NotUsed lists each ignored value as section/line exactly as written, or stays empty when the
    // value was taken.
    QCOMPARE(s.NotUsed, told ? QStringList{section + "/" + QString::fromLatin1(line)} : QStringList());
    if (field == "VideoStorageFormat")
        QCOMPARE(log.convert, QList<bool>{used == QVariant("mp4")});
    // A save after an edit of something else keeps the line.
    s.AutoStart = true;
    QCOMPARE(s.save(app(), log.sdk()), 0);
    // The CRLF on both sides makes sure the whole line, and not part of a longer value, is still
    // in the file.
    QVERIFY2(readAll(config).contains("\r\n" + line + "\r\n"), readAll(config));
    QVERIFY2(readAll(config).contains("AutoStart=true"), readAll(config));
    if (!changed.isValid())
        return;
    // The field changed by the operator is written, and so is a change back to the default.
    if (field == "RecordSize")
        s.RecordSize = changed.toInt();
    else if (field == "MapType")
        s.MapType = changed.toInt();
    else
        s.VideoStorageFormat = changed.toString();
    // Writing the changed value shows that the kept line stops save only until the field itself
    // changes.
    QCOMPARE(s.save(app(), log.sdk()), 0);
    QVERIFY2(readAll(config).contains("\r\n" + changedLine + "\r\n"), readAll(config));
    if (field == "RecordSize")
        s.RecordSize = used.toInt();
    else if (field == "MapType")
        s.MapType = used.toInt();
    else
        s.VideoStorageFormat = used.toString();
    QCOMPARE(s.save(app(), log.sdk()), 0);
    // Built from the field name, which matches the INI key for the three fields that reach here,
    // for example RecordSize=300, MapType=0 or VideoStorageFormat=mp4.
    const QByteArray back = field.toLatin1() + "=" + used.toString().toLatin1();
    QVERIFY2(readAll(config).contains("\r\n" + back + "\r\n"), readAll(config));
}

// The backup stands in for a file that is gone, or that a write cut off by a crash (another
// writer's, an older version's in place) left holding nothing.
void TstLocalSettings::tempConfigRestoresMissingFile_data()
{
    // isNull separates this row from the empty one: QByteArray() is null and means no file, while
    // QByteArray("") is an empty file that exists.
    QTest::addColumn<QByteArray>("config"); // null: no file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    // 4096 zero bytes followed by CRLF and a space count as no content, the same as an empty file.
    QTest::newRow("zero bytes and blanks") << QByteArray(4096, '\0') + "\r\n ";
}

void TstLocalSettings::tempConfigRestoresMissingFile()
{
    QFETCH(QByteArray, config);
    if (!config.isNull())
        QVERIFY(writeAll(LocalSettings::configPath(app()), config));
    const QByteArray previous = "[LocalSet_Info]\r\nRecordSize=120\r\n";
    QVERIFY(writeAll(LocalSettings::tempConfigPath(app()), previous));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    QCOMPARE(s.RecordSize, 120);
    // The config is restored byte for byte from the backup, not rewritten from the loaded record.
    QCOMPARE(readAll(LocalSettings::configPath(app())), previous);
    // The backup is kept after the restore; only apply is shown to delete it.
    QVERIFY(QFile::exists(LocalSettings::tempConfigPath(app())));
}

void TstLocalSettings::tempConfigNeverOverwrites()
{
    const QByteArray current = "[LocalSet_Info]\r\nRecordSize=60\r\n";
    const QByteArray old = "[LocalSet_Info]\r\nRecordSize=120\r\n";
    QVERIFY(writeAll(LocalSettings::configPath(app()), current));
    QVERIFY(writeAll(LocalSettings::tempConfigPath(app()), old));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    // A config with content wins over the backup, and loading leaves the config bytes as they
    // were.
    QCOMPARE(s.RecordSize, 60);
    QCOMPARE(readAll(LocalSettings::configPath(app())), current);

    s.RecordSize = 900;
    s.save(app(), log.sdk());
    // Save keeps an existing backup as it is instead of copying the current file over it.
    QCOMPARE(readAll(LocalSettings::tempConfigPath(app())), old);
    QVERIFY(readAll(LocalSettings::configPath(app())).contains("RecordSize=900\r\n"));
}

// An older file readable by all, holding the saved password: the save leaves neither the file
// nor its backup readable by others, and a backup kept from before is tightened as well.
void TstLocalSettings::backupWithPasswordIsOwnerOnly()
{
    const QByteArray current = "[Login_Info]\r\nPassword=0A1B2C\r\n[LocalSet_Info]\r\nRecordSize=60\r\n";
    // In Qt's permission flags 0x6000 is owner read and write, 0x0600 user read and write, 0x0040
    // group read and 0x0004 others read.
    const QFileDevice::Permissions open(0x6644); // rw-r--r--
    // The first pass lets save create the backup, and the second starts with a backup that already
    // exists and is readable by all.
    for (bool olderBackup : {false, true}) {
        // Removing the backup at the start of each pass stops the first pass's backup from
        // counting as an older one in the second pass.
        QFile::remove(LocalSettings::tempConfigPath(app()));
        QVERIFY(writeAll(LocalSettings::configPath(app()), current));
        QVERIFY(QFile::setPermissions(LocalSettings::configPath(app()), open));
        if (olderBackup) {
            QVERIFY(writeAll(LocalSettings::tempConfigPath(app()), current));
            QVERIFY(QFile::setPermissions(LocalSettings::tempConfigPath(app()), open));
        }
        LocalSettings s;
        SdkLog log;
        s.load(app(), log.sdk());
        s.RecordSize = 900;
        s.save(app(), log.sdk());
        // In both passes the backup holds the file as it was before the save: copied by the save
        // in the first pass, kept from before in the second.
        QCOMPARE(readAll(LocalSettings::tempConfigPath(app())), current);
        for (const QString &file : {LocalSettings::configPath(app()), LocalSettings::tempConfigPath(app())}) {
            const int perms = int(QFile::permissions(file));
            // Owner read and write must be set, and every group and other bit in 0x0077 must be
            // clear.
            QVERIFY2((perms & 0x6000) == 0x6000 && (perms & 0x0077) == 0, qPrintable(file));
        }
    }
}

void TstLocalSettings::applyDeletesTempConfig()
{
    const QByteArray current = "[LocalSet_Info]\r\nRecordSize=60\r\n";
    QVERIFY(writeAll(LocalSettings::configPath(app()), current));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    s.RecordSize = 900;
    s.save(app(), log.sdk());
    // The first save creates the backup from the file as it was loaded, before RecordSize=900 is
    // written.
    QCOMPARE(readAll(LocalSettings::tempConfigPath(app())), current);

    s.RecordSize = 1200;
    // apply writes the current record and then removes the backup; afterSave is counted once for
    // the save and once for the apply.
    s.apply(app(), log.sdk());
    QVERIFY(!QFile::exists(LocalSettings::tempConfigPath(app())));
    QVERIFY(readAll(LocalSettings::configPath(app())).contains("RecordSize=1200\r\n"));
    QCOMPARE(log.afterSave, 2);
}

// The storage format applied reaches the SDK's conversion switch at once: a recording stopped
// after the change is converted as the page says, not as the format the program started with.
void TstLocalSettings::applyTellsTheSdkTheStorageFormat_data()
{
    QTest::addColumn<QString>("started");
    QTest::addColumn<QString>("applied");
    QTest::newRow("h264 to mp4") << "h264" << "mp4";
    QTest::newRow("mp4 to h264") << "mp4" << "h264";
    QTest::newRow("mp4 kept") << "mp4" << "mp4";
}
void TstLocalSettings::applyTellsTheSdkTheStorageFormat()
{
    QFETCH(QString, started);
    QFETCH(QString, applied);
    QVERIFY(writeAll(LocalSettings::configPath(app()), "[LocalSet_Info]\r\nVideoStorageFormat=" + started.toLatin1() + "\r\n"));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    // Load has already told the SDK the starting format, so the last entry checked below comes
    // from apply.
    QCOMPARE(log.convert, QList<bool>{started == "mp4"});
    s.VideoStorageFormat = applied;
    // apply reports success as a bool, unlike save and load, whose int results are compared with
    // 0.
    QVERIFY(s.apply(app(), log.sdk()));
    QCOMPARE(log.convert.last(), applied == "mp4");
}

// Another program on the folder stores keys after this one read the file, and this one applies
// a change of its own: the record takes the other's values of the keys it did not change (the
// SDK told of a format taken), keeps its own, and keeps the language in use until the next start
// while the file keeps the other's.
void TstLocalSettings::applyFollowsAnotherWriter()
{
    // RecordSize is written as 0300, text that reads as 300 but is not what a save of 300 would
    // write, so the file shows whether the line was rewritten.
    QVERIFY(writeAll(LocalSettings::configPath(app()),
                     "[Login_Info]\r\nAutoLogin=false\r\n[LocalSet_Info]\r\nAlarmVideo=false\r\nShowChannelName=false\r\n"
                     "VideoStorageFormat=mp4\r\nRecordSize=0300\r\n[skin]\r\nLanguage=English\r\n"));
    LocalSettings s;
    SdkLog log;
    s.load(app(), log.sdk());
    LocalSettings other;
    // A second record with no SDK callbacks plays the other program; its save changes four keys in
    // the shared file after s has read it.
    other.load(app(), LocalSettingsSdk());
    other.AlarmVideo = true;
    other.VideoStorageFormat = QStringLiteral("h264");
    other.AutoLogin = true;
    other.Language = QStringLiteral("Deutsch");
    QCOMPARE(other.save(app(), LocalSettingsSdk()), 0);
    s.ShowChannelName = true;
    // Setting a value equal to the one loaded is not a change, so the other writer's
    // AutoLogin=true wins.
    s.AutoLogin = false; // as read: not a change
    QVERIFY(s.apply(app(), log.sdk()));
    QVERIFY(s.AlarmVideo);
    QVERIFY(s.AutoLogin);
    QVERIFY(s.ShowChannelName);
    // The format the other program stored is taken, and the SDK is switched off mp4 to match.
    QCOMPARE(s.VideoStorageFormat, QStringLiteral("h264"));
    QCOMPARE(log.convert.last(), false);
    QCOMPARE(s.RecordSize, 300);
    // The record keeps the language it started with even though the file now says Deutsch.
    QCOMPARE(s.Language, QStringLiteral("English"));
    const QByteArray file = readAll(LocalSettings::configPath(app()));
    // The file keeps the other writer's Language and RecordSize lines as they were, and holds this
    // record's ShowChannelName change next to the other's AutoLogin.
    QVERIFY2(file.contains("Language=Deutsch\r\n") && file.contains("RecordSize=0300\r\n")
                 && file.contains("ShowChannelName=true\r\n") && file.contains("AutoLogin=true\r\n"),
             file.constData());
    // applied again with nothing changed here: nothing of the other's is written over
    QVERIFY(s.apply(app(), log.sdk()));
    // A second apply with nothing changed leaves the file byte-identical.
    QCOMPARE(readAll(LocalSettings::configPath(app())), file);
}

void TstLocalSettings::soundDefaultsAndUpload()
{
    const QString ini = LocalSettings::soundIniPath(app());
    // Only the VIDEO_LOST section exists, and its Path is read as sound 1.
    QVERIFY(writeAll(ini, "[VIDEO_LOST]\r\nPath=/mine/lost.wav\r\n"));

    QMap<int, QString> read = LocalSettings::readAlarmSounds(app());
    // Six keys come back even when the file has just one section, and a key with no stored path
    // reads as an empty string.
    QCOMPARE(read.size(), 6);
    QCOMPARE(read.value(1), QString("/mine/lost.wav"));
    QCOMPARE(read.value(7), QString());

    // initAlarmSounds keeps the path already stored for sound 1, fills the others with defaults
    // under the sound folder, and writes them, since a later read returns the same map.
    const QMap<int, QString> init = LocalSettings::initAlarmSounds(app());
    const QMap<int, QString> expected = {
        {1, "/mine/lost.wav"},
        {2, app() + "/sound/outAlarm.wav"},
        {3, app() + "/sound/motion.wav"},
        {4, app() + "/sound/cover.wav"},
        {7, app() + "/sound/analyze.wav"},
        {19, app() + "/sound/humanDetect.wav"}};
    QCOMPARE(init, expected);
    QCOMPARE(LocalSettings::readAlarmSounds(app()), expected);

    // The alarm settings upload writes five of them; video analysis stays as it is.
    QVERIFY(writeAll(ini, "[VIDEO_LOST]\r\nPath=/old\r\n"));
    QMap<int, QString> upload = expected;
    upload[7] = "/never/written.wav";
    upload[1] = "/new/lost.wav";
    LocalSettings::writeAlarmSounds(app(), upload);
    read = LocalSettings::readAlarmSounds(app());
    QCOMPARE(read.value(1), QString("/new/lost.wav"));
    QCOMPARE(read.value(19), app() + "/sound/humanDetect.wav");
    // Key 7 was not written by the upload, so the reset file has no path for it; key 19 was
    // written.
    QCOMPARE(read.value(7), QString());
}

void TstLocalSettings::clientLogLines()
{
    // A manual clock fixes the time of each line, so the expected file can be written out in full.
    platform::ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7, 100)));
    platform::setClock(&clock);
    const QString log = app() + "/ClientLog.txt";
    QVERIFY(writeAll(log, "earlier\r\n"));
    writeClientLog("first", app());
    // 9:05:07.100 plus 500 ms is still second 07, and another 1000 ms gives 9:05:08.600, so only
    // the third line shows 09_05_08.
    clock.advance(500);
    writeClientLog(QString::fromUtf8("second line"), app());
    clock.advance(1000);
    writeClientLog("third", app());
    // The clock is cleared before the comparison, because a failed QCOMPARE returns at once and
    // would otherwise leave the fixed clock installed.
    platform::setClock(nullptr);
    // Lines are appended after the existing text in the form hours_minutes_seconds, space, colon,
    // space, message, CRLF.
    QCOMPARE(readAll(log), QByteArray("earlier\r\n09_05_07 : first\r\n09_05_07 : second line\r\n"
                                      "09_05_08 : third\r\n"));
}

// A log at its limit goes to "ClientLog.old.txt", which keeps only the last full log; the
// lines after it begin a new one.
void TstLocalSettings::clientLogStaysBounded()
{
    platform::ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    platform::setClock(&clock);
    const QString log = app() + "/ClientLog.txt";
    const QString older = app() + "/ClientLog.old.txt";
    QVERIFY(writeAll(older, "the log before\r\n"));
    // One byte below the limit, so the next line is still appended and carries the log past the
    // limit.
    const QByteArray full(int(ClientLogLimit) - 1, 'x');
    QVERIFY(writeAll(log, full));
    writeClientLog("fills it", app());
    // The line of 21 bytes goes in whole, so the log may end up above the limit; rotation happens
    // only on the write that finds it already full.
    QCOMPARE(QFileInfo(log).size(), ClientLogLimit - 1 + qint64(strlen("09_05_07 : fills it\r\n")));
    // Nothing is rotated yet, so the older log keeps its text.
    QCOMPARE(readAll(older), QByteArray("the log before\r\n"));
    writeClientLog("next", app());
    platform::setClock(nullptr);
    // The write that found the log over the limit moved it to the old file, replacing the previous
    // old log, and started a new log with its own line.
    QCOMPARE(readAll(log), QByteArray("09_05_07 : next\r\n"));
    QVERIFY(readAll(older).startsWith(full));
    QVERIFY(readAll(older).endsWith("09_05_07 : fills it\r\n"));
}

// Creates a QCoreApplication, with no GUI, and runs every test slot of TstLocalSettings.
QTEST_GUILESS_MAIN(TstLocalSettings)
#include "tst_localsettings.moc"
