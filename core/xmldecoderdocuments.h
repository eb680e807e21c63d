#pragma once
// Decoder pre-programs (server document type 6: named arrangements of wall devices on the TV
// wall scene) and decoder camera layouts (named channel lists, kept in a local file). Both are
// maps keyed by id with the next id in the document's GLOBAL element; owned by the facade.
//
// Result codes: 0 done; -101 missing argument; -102 text or file not XML, file not read or
// written, or buffer too small; -201 root element missing; -401 numeric attribute missing;
// -402 text attribute missing.
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class TiXmlDocument;

// What the reader does not take from an element: its other attributes and child elements, as
// read, written back after the element's own.
struct KeptElementParts
{
    QList<QPair<QByteArray, QByteArray>> attributes;
    QList<QByteArray> elements; // each printed whole
    bool isEmpty() const { return attributes.isEmpty() && elements.isEmpty(); }
};

// One device placed on the scene: its id and the rectangle of its box (right = left + width - 1).
// A decoder of a workstation's own device list is named by that list's id, which is the placing
// workstation's own: its address ("devIP") goes beside it, so another workstation finds it.
struct PreProgramWnd
{
    QString devID;
    QRect rect;
    QString devIP; // empty: none written (an organisation device, or placed without one)
    KeptElementParts kept;
    // The element as read, and the id, rectangle and address read from it: it goes back as read
    // (numbers the rectangle cannot hold, the id's bytes) while all three are as read.
    QByteArray printed;
    QString devIDRead;
    QRect rectRead;
    QString devIPRead;
};

// One scheme of the TV wall; owns its window entries.
struct DecoderPreProgram
{
    DecoderPreProgram() = default;
    ~DecoderPreProgram();
    DecoderPreProgram(const DecoderPreProgram &) = delete;
    DecoderPreProgram &operator=(const DecoderPreProgram &) = delete;

    int32_t id = 0;
    bool used = false;
    QString name;
    QList<PreProgramWnd *> windows;
    KeptElementParts kept;
    // The name's bytes as read and the text read from them: they go back while name is that text.
    QByteArray nameBytes;
    QString nameRead;
    // The "used" text as read and the flag read from it: it goes back while used is that flag.
    QByteArray usedText;
    bool usedRead = false;
};

// One named decoder window layout.
struct CameraLayout
{
    int32_t id = -1;
    QString name;
    QStringList channels;
    int32_t times = 0;
};

class CXmlDecoderPreProgramManager
{
public:
    CXmlDecoderPreProgramManager() = default;
    virtual ~CXmlDecoderPreProgramManager();
    CXmlDecoderPreProgramManager(const CXmlDecoderPreProgramManager &) = delete;
    CXmlDecoderPreProgramManager &operator=(const CXmlDecoderPreProgramManager &) = delete;

    // Reads the text into the held programs; a program read replaces the one of its id.
    int Parse(const char *text);
    // The document's text and its zero into buffer; *length = bytes without the zero.
    int Serialize(char *buffer, int size, int *length);
    int Load(const char *fileName);
    int Save();

    // A new program with a name no other has ("name", "name 1", "name 2", ...).
    DecoderPreProgram *Add(const QString &name);
    // Deletes the program and saves the file.
    bool Remove(int32_t id);
    // As Remove, for a program Add gave that was never sent anywhere: its id is given back when
    // it was the last one taken, so the counter reads as before the Add.
    bool RemoveNew(int32_t id);
    // Takes the program out without deleting it (null when none has the id): the caller deletes
    // it, or gives it back under its id.
    DecoderPreProgram *Take(int32_t id);
    bool GiveBack(DecoderPreProgram *program);
    // The program of id moves to newId (false when none has id or another has newId); the
    // counter goes past it.
    bool Renumber(int32_t id, int32_t newId);
    // The next id given is at least atLeast.
    void RaiseNextId(int32_t atLeast);
    bool HasName(const QString &name);
    DecoderPreProgram *FindByName(const QString &name);
    DecoderPreProgram *FindById(int32_t id);
    void Clear();
    // Ascending id.
    QList<DecoderPreProgram *> Programs() const { return m_programs.values(); }

    int32_t NextId() const { return m_nextId; }
    const std::string &LastError() const { return m_lastError; }
    const QString &FileName() const { return m_fileName; }

private:
    int WriteDocument(TiXmlDocument *doc) const;
    int ReadDocument(const TiXmlDocument *doc);
    bool hasNameLocked(const QString &name) const;
    bool removeProgram(int32_t id, bool giveIdBack);

    QMutex m_mutex;
    QString m_fileName;
    QMap<int32_t, DecoderPreProgram *> m_programs;
    int32_t m_nextId = 1;
    std::string m_lastError;
    // Of the document last read: the root's and GLOBAL's parts the reader does not take, and
    // programs it does not take (an id that is no 32-bit decimal number, an id read before).
    KeptElementParts m_keptRoot;
    KeptElementParts m_keptGlobal;
    QList<QByteArray> m_keptPrograms;
};

class CXmlCameraLayoutManager
{
public:
    CXmlCameraLayoutManager() = default;
    virtual ~CXmlCameraLayoutManager();
    CXmlCameraLayoutManager(const CXmlCameraLayoutManager &) = delete;
    CXmlCameraLayoutManager &operator=(const CXmlCameraLayoutManager &) = delete;

    int Load(const char *fileName);
    int Save();

    // Null when a layout of that name exists.
    CameraLayout *Add(const QString &name);
    // Deletes the layout; the file is not written.
    bool Remove(int32_t id);
    bool HasName(const QString &name);
    CameraLayout *FindByName(const QString &name);
    CameraLayout *FindById(int32_t id);
    void Clear();
    QList<CameraLayout *> Layouts() const { return m_layouts.values(); }

    int32_t NextId() const { return m_nextId; }
    const QString &FileName() const { return m_fileName; }

private:
    int WriteDocument(TiXmlDocument *doc) const;
    int ReadDocument(const TiXmlDocument *doc);

    QMutex m_mutex;
    QString m_fileName;
    QMap<int32_t, CameraLayout *> m_layouts;
    int32_t m_nextId = 1;
};
