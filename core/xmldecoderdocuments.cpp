/*
 * Reads, edits and writes two decoder files: pre-programs (PPRPROGRAM, each with WND windows) and
 * camera layouts (DECODERWND, each with Channel entries). Both are held in maps keyed by id, with
 * a GLOBAL counter giving the next id. Each manager's ReadDocument fills its map and counter.
 * WriteDocument builds a fresh TinyXML tree, which Serialize prints into a buffer or Save writes
 * through SavedFile to the name given to Load. The pre-program manager keeps what it does not
 * interpret and puts it back on writing; the layout manager keeps nothing extra. A mutex guards
 * the maps in the lookup, id and removal calls.
 */
#include "xmldecoderdocuments.h"

#include "xmlread.h"
#include "savedfile.h"
#include "xmlparserbase.h"

#include <QTextCodec>

#include <QSet>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <tinyxml.h>

namespace {

// Load refuses a longer name, counted in bytes, with -101.
const int kMaxFileName = 255;

QTextCodec *gb18030()
{
    // The codec is looked up once, on the first call, and reused.
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec;
}

// Decimal digits from the start of the text, after an optional minus sign (a box dragged past
// the scene's top or left edge has negative coordinates), kept as 32 bits; 0 without a digit.
int32_t readDecimal(const char *text)
{
    const bool negative = *text == '-';
    uint32_t v = 0;
    // The digits accumulate in unsigned 32 bits, so overflow wraps instead of being undefined.
    // Example: "-12x" reads -12, "abc" and "-" read 0, and "4294967297" reads 1.
    for (const char *p = negative ? text + 1 : text; *p >= '0' && *p <= '9'; ++p)
        v = v * 10u + uint32_t(*p - '0');
    return int32_t(negative ? 0u - v : v);
}

// A numeric attribute; false when it is missing.
bool numberAttribute(const TiXmlElement *e, const char *name, int32_t &out)
{
    const char *v = e->Attribute(name);
    if (!v)
        return false;
    out = readDecimal(v);
    return true;
}

// The next id from the root's GLOBAL "index" (1 without GLOBAL), kept above every held id so Add
// never replaces an entry. 0, or -401 when the index is missing from GLOBAL.
template <typename Held>
int readNextIdAbove(const TiXmlElement *root, const Held &held, int32_t &nextId)
{
    if (const TiXmlElement *global = root->FirstChildElement("GLOBAL")) {
        int32_t index = 0;
        if (!numberAttribute(global, "index", index))
            return -401;
        nextId = index;
    } else {
        nextId = 1;
    }
    // QMap keys are sorted, so lastKey is the highest id held; the emptiness check comes first
    // because lastKey needs an entry. Example: index 5 with id 9 held gives 10, while index 12
    // with id 9 held stays 12. A highest id of INT32_MAX leaves the index as it is.
    if (!held.isEmpty()) {
        const int32_t highest = held.lastKey();
        if (highest >= nextId && highest < INT32_MAX)
            nextId = highest + 1;
    }
    return 0;
}

// A whole decimal int32 ("-3", "7"); not "x3", "07", "+7" or "4294967295".
bool wholeInt32(const char *text, int32_t &out)
{
    if (!text || !*text)
        return false;
    out = readDecimal(text);
    // The round trip through QByteArray::number rejects every other spelling. Example: "07" reads
    // 7 and prints "7", and "4294967295" reads -1 and prints "-1"; neither matches, so both give
    // false.
    return QByteArray::number(out) == text;
}

QByteArray printedElement(const TiXmlElement *e)
{
    TiXmlPrinter printer;
    // No indent and no line breaks, so the element is kept as one line of text.
    printer.SetIndent("");
    printer.SetLineBreak("");
    e->Accept(&printer);
    return QByteArray(printer.CStr(), int(printer.Size()));
}

// Attributes not named and child elements of other names, as read.
KeptElementParts keptParts(const TiXmlElement *e, std::initializer_list<const char *> attributes,
                           std::initializer_list<const char *> children)
{
    KeptElementParts kept;
    // Names are compared exactly; kept attributes and printed children keep their document order.
    for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
        if (std::none_of(attributes.begin(), attributes.end(), [a](const char *n) { return std::strcmp(a->Name(), n) == 0; }))
            kept.attributes.append({QByteArray(a->Name()), QByteArray(a->Value())});
    for (const TiXmlElement *c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        if (std::none_of(children.begin(), children.end(), [c](const char *n) { return std::strcmp(c->Value(), n) == 0; }))
            kept.elements.append(printedElement(c));
    return kept;
}

// A printed element back as a node under parent.
void appendPrinted(TiXmlNode *parent, const QByteArray &printed)
{
    TiXmlDocument read;
    read.Parse(printed.constData(), nullptr, TIXML_ENCODING_LEGACY);
    // A printed text that fails to parse or has no root element is dropped silently.
    if (read.Error() || !read.RootElement())
        return;
    // The root is cloned because the local document owns its nodes and is destroyed on return.
    parent->LinkEndChild(read.RootElement()->Clone());
}

void writeKeptParts(TiXmlElement *e, const KeptElementParts &kept)
{
    for (const auto &a : kept.attributes)
        e->SetAttribute(a.first.constData(), a.second.constData());
    for (const QByteArray &printed : kept.elements)
        appendPrinted(e, printed);
}

// A program's name is GB18030 whatever the document declares.
QString programName(const QByteArray &bytes)
{
    return XmlRead::text(bytes.constData(), XmlRead::Encoding::Gb18030);
}

// The pre-programs as read: their names' character references are GB18030 bytes too.
const XmlRead::Texts &programTexts()
{
    static const XmlRead::Texts texts(std::vector<XmlRead::FixedField>{{"PROGRAM", "name", XmlRead::Encoding::Gb18030}});
    return texts;
}

TiXmlDocument *newDocument(TiXmlDocument *doc, const char *rootName, TiXmlElement **root)
{
    // The declaration always says UTF-8, whatever the document read declared.
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    *root = new TiXmlElement(rootName);
    doc->LinkEndChild(*root);
    return doc;
}

std::string printed(const TiXmlDocument &doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
}

// Writes the whole text or leaves the file as it was.
int writeFile(const QString &path, const std::string &text)
{
    return SavedFile::write(path, QByteArray(text.data(), int(text.size()))) ? 0 : -102;
}

// The next id, skipping held ones (only after the counter wrapped), and the counter advanced.
template <typename Map>
int32_t takeId(int32_t &next, const Map &held)
{
    // Held ids are skipped after a wrap. Example: next 7 with 7 and 8 held returns 9 and leaves
    // next at 10.
    while (held.contains(next))
        next = int32_t(uint32_t(next) + 1u);
    const int32_t id = next;
    next = int32_t(uint32_t(next) + 1u);
    return id;
}

bool fileNameFits(const char *fileName)
{
    return std::strlen(fileName) <= size_t(kMaxFileName);
}

} // namespace

DecoderPreProgram::~DecoderPreProgram()
{
    qDeleteAll(windows);
}

// ---------------------------------------------------------------- pre-programs

CXmlDecoderPreProgramManager::~CXmlDecoderPreProgramManager()
{
    qDeleteAll(m_programs);
}

int CXmlDecoderPreProgramManager::Parse(const char *text)
{
    if (!text) {
        m_lastError = "Invalid Param";
        return -101;
    }
    // Names in the text are read through programTexts, so their character references are taken as
    // GB18030 bytes.
    const int result = XmlDocumentCore::parse(text, programTexts(), nullptr,
                                              [this](const TiXmlDocument *doc) { return ReadDocument(doc); });
    // Only the parser's refusal is mapped to -102; ReadDocument's own codes (-201, -401, -402)
    // come back unchanged.
    if (result == -101) { // the text itself was refused by the parser
        m_lastError = "Document Parse Data Failed, Maybe Invalid XML Format";
        return -102;
    }
    return result;
}

int CXmlDecoderPreProgramManager::Serialize(char *buffer, int size, int *length)
{
    if (!buffer) {
        m_lastError = "Invalid Param";
        return -101;
    }
    TiXmlDocument doc;
    const int written = WriteDocument(&doc);
    if (written < 0) {
        m_lastError = "Packet XML Failed";
        return written;
    }
    const std::string text = printed(doc);
    // The buffer must hold the text and its terminating zero. Example: a 100-byte text fails with
    // size 100 and fits with size 101, giving *length 100. On failure the buffer gets an empty
    // string when it has room for one.
    if (size < 1 || size_t(size) < text.size() + 1) {
        if (size > 0)
            buffer[0] = '\0';
        m_lastError = "Document to String Failed";
        return -102;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (length)
        *length = int(text.size());
    return 0;
}

int CXmlDecoderPreProgramManager::Load(const char *fileName)
{
    if (!fileName || !fileNameFits(fileName))
        return -101;
    // Clear comes first, so a failed load leaves no programs. The file name is kept even then, so
    // a later Save writes to it.
    Clear();
    m_fileName = QString::fromLocal8Bit(fileName);
    const int result = XmlDocumentCore::loadFile(fileName, programTexts(), nullptr,
                                                 [this](const TiXmlDocument *doc) { return ReadDocument(doc); });
    return result == -101 ? -102 : result;
}

int CXmlDecoderPreProgramManager::Save()
{
    if (m_fileName.isEmpty())
        return -101;
    TiXmlDocument doc;
    const int written = WriteDocument(&doc);
    if (written < 0)
        return written;
    return writeFile(m_fileName, printed(doc));
}

bool CXmlDecoderPreProgramManager::hasNameLocked(const QString &name) const
{
    for (const DecoderPreProgram *p : m_programs)
        if (p->name == name)
            return true;
    return false;
}

DecoderPreProgram *CXmlDecoderPreProgramManager::Add(const QString &name)
{
    QString candidate = name;
    // A taken name gets a number appended: "Wall" becomes "Wall 1", then "Wall 2". HasName locks
    // the mutex for each check on its own.
    for (int n = 1; HasName(candidate); ++n)
        candidate = QStringLiteral("%1 %2").arg(name, QString::number(n));
    auto *p = new DecoderPreProgram;
    p->name = candidate;
    QMutexLocker lock(&m_mutex);
    p->id = takeId(m_nextId, m_programs);
    m_programs.insert(p->id, p);
    return p;
}

bool CXmlDecoderPreProgramManager::Remove(int32_t id)
{
    return removeProgram(id, false);
}

bool CXmlDecoderPreProgramManager::RemoveNew(int32_t id)
{
    return removeProgram(id, true);
}

bool CXmlDecoderPreProgramManager::removeProgram(int32_t id, bool giveIdBack)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_programs.find(id);
    if (it == m_programs.end())
        return false;
    delete it.value();
    m_programs.erase(it);
    // The id is given back only when it was the last one handed out. Example: next 8, and removing
    // 7 sets next to 7.
    if (giveIdBack && id < INT32_MAX && m_nextId == id + 1)
        m_nextId = id;
    // The file is rewritten on every removal while the lock is held. Save's result, -101 without a
    // file name, is ignored.
    Save();
    return true;
}

DecoderPreProgram *CXmlDecoderPreProgramManager::Take(int32_t id)
{
    QMutexLocker lock(&m_mutex);
    // The program leaves the map without being deleted, and the caller then owns it. GiveBack
    // refuses a null program or one whose id is held again, and the caller keeps ownership in that
    // case.
    return m_programs.take(id);
}

bool CXmlDecoderPreProgramManager::GiveBack(DecoderPreProgram *program)
{
    QMutexLocker lock(&m_mutex);
    if (!program || m_programs.contains(program->id))
        return false;
    m_programs.insert(program->id, program);
    return true;
}

bool CXmlDecoderPreProgramManager::Renumber(int32_t id, int32_t newId)
{
    QMutexLocker lock(&m_mutex);
    if (!m_programs.contains(id) || m_programs.contains(newId))
        return false;
    DecoderPreProgram *program = m_programs.take(id);
    program->id = newId;
    m_programs.insert(newId, program);
    // The counter is raised past the new id, so takeId does not hand it out again.
    if (newId >= m_nextId && newId < INT32_MAX)
        m_nextId = newId + 1;
    return true;
}

void CXmlDecoderPreProgramManager::RaiseNextId(int32_t atLeast)
{
    QMutexLocker lock(&m_mutex);
    // The counter only ever rises here.
    if (atLeast > m_nextId)
        m_nextId = atLeast;
}

bool CXmlDecoderPreProgramManager::HasName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    return hasNameLocked(name);
}

DecoderPreProgram *CXmlDecoderPreProgramManager::FindByName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // QMap iteration is by ascending id, so the lowest id with the name wins.
    for (DecoderPreProgram *p : qAsConst(m_programs))
        if (p->name == name)
            return p;
    return nullptr;
}

DecoderPreProgram *CXmlDecoderPreProgramManager::FindById(int32_t id)
{
    QMutexLocker lock(&m_mutex);
    return m_programs.value(id);
}

// The counter is not reset here, and this call takes no lock.
void CXmlDecoderPreProgramManager::Clear()
{
    qDeleteAll(m_programs);
    m_programs.clear();
    m_keptRoot = KeptElementParts();
    m_keptGlobal = KeptElementParts();
    m_keptPrograms.clear();
}

int CXmlDecoderPreProgramManager::WriteDocument(TiXmlDocument *doc) const
{
    TiXmlElement *root = nullptr;
    newDocument(doc, "PPRPROGRAM", &root);
    writeKeptParts(root, m_keptRoot);
    for (const DecoderPreProgram *p : m_programs) {
        auto *e = new TiXmlElement("PROGRAM");
        e->SetAttribute("id", p->id);
        // The name goes back as the bytes read while it is unchanged; otherwise it is encoded
        // afresh as GB18030. The used flag works the same way: a read "2" stays "2" as long as it
        // is still true, else it becomes 1 or 0.
        const bool asRead = !p->nameBytes.isEmpty() && p->name == p->nameRead;
        e->SetAttribute("name", (asRead ? p->nameBytes : gb18030()->fromUnicode(p->name)).constData());
        if (!p->usedText.isEmpty() && p->used == p->usedRead)
            e->SetAttribute("used", p->usedText.constData());
        else
            e->SetAttribute("used", p->used ? 1 : 0);
        for (const auto &a : p->kept.attributes)
            e->SetAttribute(a.first.constData(), a.second.constData());
        for (const PreProgramWnd *w : p->windows) {
            // A window whose device, rectangle and address are unchanged goes back as printed when
            // read, with its unknown parts included. Any other window is rebuilt below.
            if (w && !w->printed.isEmpty() && w->devID == w->devIDRead && w->rect == w->rectRead && w->devIP == w->devIPRead) {
                appendPrinted(e, w->printed);
                continue;
            }
            // Rebuilt windows with no device id, or with zero width and height as QRect counts
            // them, are left out.
            if (!w || w->devID.isEmpty() || (w->rect.width() == 0 && w->rect.height() == 0))
                continue;
            auto *we = new TiXmlElement("WND");
            we->SetAttribute("devID", w->devID.toUtf8().constData());
            we->SetAttribute("left", w->rect.left());
            we->SetAttribute("top", w->rect.top());
            we->SetAttribute("right", w->rect.right());
            we->SetAttribute("bottom", w->rect.bottom());
            if (!w->devIP.isEmpty())
                we->SetAttribute("devIP", w->devIP.toUtf8().constData());
            writeKeptParts(we, w->kept);
            e->LinkEndChild(we);
        }
        // The kept child elements follow the windows, programs with unusable ids follow all
        // programs, and GLOBAL comes last.
        for (const QByteArray &printed : p->kept.elements)
            appendPrinted(e, printed);
        root->LinkEndChild(e);
    }
    for (const QByteArray &printed : m_keptPrograms)
        appendPrinted(root, printed);
    auto *global = new TiXmlElement("GLOBAL");
    global->SetAttribute("index", m_nextId);
    writeKeptParts(global, m_keptGlobal);
    root->LinkEndChild(global);
    return 0;
}

int CXmlDecoderPreProgramManager::ReadDocument(const TiXmlDocument *doc)
{
    const TiXmlElement *root = doc->FirstChildElement("PPRPROGRAM");
    if (!root)
        return -201;
    // Every root attribute is kept, along with every child that is neither PROGRAM nor GLOBAL.
    m_keptRoot = keptParts(root, {}, {"PROGRAM", "GLOBAL"});
    m_keptPrograms.clear();
    m_keptGlobal = KeptElementParts();
    if (const TiXmlElement *global = root->FirstChildElement("GLOBAL"))
        m_keptGlobal = keptParts(global, {"index"}, {});
    QSet<int32_t> read;
    for (const TiXmlElement *e = root->FirstChildElement("PROGRAM"); e; e = e->NextSiblingElement("PROGRAM")) {
        int32_t id = 0, used = 0;
        const char *idText = e->Attribute("id");
        if (!idText)
            return -401;
        // An id that is no 32-bit decimal number, or one read before in this text, names no
        // program of its own: the element goes back as it was read.
        if (!wholeInt32(idText, id) || read.contains(id)) {
            m_keptPrograms.append(printedElement(e));
            continue;
        }
        read.insert(id);
        const char *name = e->Attribute("name");
        if (!name)
            return -402;
        // A return here leaves the programs read before this one in the map.
        if (!numberAttribute(e, "used", used))
            return -401;
        // A program without a name is kept like any other: a reading that stopped here would
        // leave out every program after it, and the shortened document would go back to the server.
        auto *p = new DecoderPreProgram;
        p->id = id;
        p->used = p->usedRead = used != 0;
        // The text is kept as read, so a value such as "2" can be written back unchanged.
        p->usedText = e->Attribute("used");
        p->nameBytes = name;
        p->name = p->nameRead = programName(p->nameBytes);
        p->kept = keptParts(e, {"id", "name", "used"}, {"WND"});
        for (const TiXmlElement *w = e->FirstChildElement("WND"); w; w = w->NextSiblingElement("WND")) {
            const char *devID = w->Attribute("devID");
            int32_t left = 0, top = 0, right = 0, bottom = 0;
            int missing = 0;
            if (!devID)
                missing = -402;
            else if (!numberAttribute(w, "left", left) || !numberAttribute(w, "top", top)
                     || !numberAttribute(w, "right", right) || !numberAttribute(w, "bottom", bottom))
                missing = -401;
            // Only this program is discarded; programs read before it stay in the map.
            if (missing) {
                delete p;
                return missing;
            }
            auto *entry = new PreProgramWnd;
            entry->devID = QString::fromUtf8(devID);
            entry->kept = keptParts(w, {"devID", "left", "top", "right", "bottom", "devIP"}, {});
            if (const char *address = w->Attribute("devIP"))
                entry->devIP = entry->devIPRead = QString::fromUtf8(address);
            entry->rect.setLeft(left);
            entry->rect.setTop(top);
            entry->rect.setRight(right);
            entry->rect.setBottom(bottom);
            entry->printed = printedElement(w);
            entry->devIDRead = entry->devID;
            entry->rectRead = entry->rect;
            p->windows.append(entry);
        }
        // A program held under this id from before is deleted; QMap::value gives null when there
        // is none.
        delete m_programs.value(id);
        m_programs.insert(id, p);
        // The counter is refreshed after each program, and a GLOBAL without an index fails the
        // read here.
        if (const int read = readNextIdAbove(root, m_programs, m_nextId))
            return read;
    }
    // Also without a program: the server's counter is not set back to an id it gave before
    // (another client may have deleted every program; walls kept under an id would return).
    return readNextIdAbove(root, m_programs, m_nextId);
}

// ---------------------------------------------------------------- camera layouts

CXmlCameraLayoutManager::~CXmlCameraLayoutManager()
{
    qDeleteAll(m_layouts);
}

int CXmlCameraLayoutManager::Load(const char *fileName)
{
    // Same order as the pre-programs: the map is emptied and the name kept before the file is
    // read.
    if (!fileName || !fileNameFits(fileName))
        return -101;
    Clear();
    m_fileName = QString::fromLocal8Bit(fileName);
    const int result = XmlDocumentCore::loadFile(fileName, nullptr, [this](const TiXmlDocument *doc) { return ReadDocument(doc); });
    return result == -101 ? -102 : result;
}

int CXmlCameraLayoutManager::Save()
{
    if (m_fileName.isEmpty())
        return -101;
    TiXmlDocument doc;
    const int written = WriteDocument(&doc);
    if (written < 0)
        return written;
    return writeFile(m_fileName, printed(doc));
}

CameraLayout *CXmlCameraLayoutManager::Add(const QString &name)
{
    // A taken name gives null here, where the pre-programs would number it.
    if (HasName(name))
        return nullptr;
    auto *l = new CameraLayout;
    l->name = name;
    {
        QMutexLocker lock(&m_mutex);
        l->id = takeId(m_nextId, m_layouts);
    }
    m_layouts.insert(l->id, l);
    return l;
}

// Unlike pre-programs, a removal neither saves the file nor gives its id back.
bool CXmlCameraLayoutManager::Remove(int32_t id)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_layouts.find(id);
    if (it == m_layouts.end())
        return false;
    delete it.value();
    m_layouts.erase(it);
    return true;
}

bool CXmlCameraLayoutManager::HasName(const QString &name)
{
    return FindByName(name) != nullptr;
}

CameraLayout *CXmlCameraLayoutManager::FindByName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    for (CameraLayout *l : qAsConst(m_layouts))
        if (l->name == name)
            return l;
    return nullptr;
}

CameraLayout *CXmlCameraLayoutManager::FindById(int32_t id)
{
    QMutexLocker lock(&m_mutex);
    return m_layouts.value(id);
}

void CXmlCameraLayoutManager::Clear()
{
    qDeleteAll(m_layouts);
    m_layouts.clear();
    // The counter goes back to 1 along with the layouts.
    m_nextId = 1;
}

int CXmlCameraLayoutManager::WriteDocument(TiXmlDocument *doc) const
{
    TiXmlElement *root = nullptr;
    newDocument(doc, "DECODERWND", &root);
    for (const CameraLayout *l : m_layouts) {
        auto *e = new TiXmlElement("LAYOUT");
        e->SetAttribute("id", l->id);
        // Names and channels are written as UTF-8, whatever encoding they were read in.
        e->SetAttribute("name", l->name.toUtf8().constData());
        e->SetAttribute("times", l->times);
        for (const QString &channel : l->channels) {
            auto *c = new TiXmlElement("Channel");
            c->SetAttribute("Channel", channel.toUtf8().constData());
            e->LinkEndChild(c);
        }
        root->LinkEndChild(e);
    }
    auto *global = new TiXmlElement("GLOBAL");
    global->SetAttribute("index", m_nextId);
    root->LinkEndChild(global);
    return 0;
}

int CXmlCameraLayoutManager::ReadDocument(const TiXmlDocument *doc)
{
    const TiXmlElement *root = doc->FirstChildElement("DECODERWND");
    if (!root)
        return -201;
    // The file's texts are UTF-8, or GB18030 throughout when another writer's are not.
    const XmlRead::Encoding encoding = XmlRead::encodingOf(*doc);
    for (const TiXmlElement *e = root->FirstChildElement("LAYOUT"); e; e = e->NextSiblingElement("LAYOUT")) {
        int32_t id = 0, times = 0;
        // Ids are not checked for spelling here, so "07" reads as 7 and shares its key.
        if (!numberAttribute(e, "id", id))
            return -401;
        const char *name = e->Attribute("name");
        if (!name)
            return -402;
        if (!numberAttribute(e, "times", times))
            return -401;
        // A layout without a name is kept: the file is read whole before it is written back.
        auto *l = new CameraLayout;
        l->id = id;
        l->name = XmlRead::text(name, encoding);
        l->times = times;
        for (const TiXmlElement *c = e->FirstChildElement("Channel"); c; c = c->NextSiblingElement("Channel")) {
            const char *channel = c->Attribute("Channel");
            // A Channel without its attribute discards the whole layout with -402; layouts read
            // before it stay.
            if (!channel) {
                delete l;
                return -402;
            }
            l->channels.append(XmlRead::text(channel, encoding));
        }
        // A repeated id replaces the layout read before it, which is deleted.
        delete m_layouts.value(id);
        m_layouts.insert(id, l);
    }
    return readNextIdAbove(root, m_layouts, m_nextId);
}
