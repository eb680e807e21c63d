#pragma once
// The one way a server document goes up. Another workstation stores the same document, and a
// question lets its store in while it stands, so every upload runs the same steps: read the
// server's copy, put this program's edits onto it by the caller's rules, ask about the records
// both sides changed, read again after an answer and put what came since onto it too, and store
// only what was put onto the copy read last, and nothing where that is what the server holds
// already. Where the other writer stores again at every question, nothing goes over it: the
// operator is told, and the edits stay here.
#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class DocumentUpload
{
public:
    // What the caller's rules made of this program's edits and the server's copy read now.
    struct Merged
    {
        // Negative: the server's copy could not be read or put together with the edits.
        int code = 0;
        // The document to store where the operator keeps the edits made here ...
        QByteArray keepMine;
        // ... and where he keeps the other workstation's (Yes or No at the question).
        QByteArray keepTheirs;
        // The records both sides changed since the read, named as the screens name them: none,
        // nothing is asked and keepMine goes.
        QStringList asked;
        // The server's copy as read, printed as keepMine is (empty: not known). Where keepMine is
        // that, nothing goes: the server holds it already.
        QByteArray server;
    };

    enum Outcome {
        Stored,       // code(): the store's result, 0 or more
        Failed,       // the store was refused: code() is the server's code
        HeldBack,     // the operator cancelled at the question: nothing was sent
        NotRead,      // the server's copy was not read or not put together (code()); nothing sent
        KeptChanging, // the other writer stored again at every question: nothing sent, told
        Unchanged,    // the server held what would go already: nothing sent (stored() ran)
    };

    // The server's copy as it reads now (type: the document's type): empty when the server
    // holds none; the caller's merge starts from what was read here and its edits.
    std::function<Merged(const QByteArray &theirs)> merge;
    // After each round the document here is `chosen`, put onto `theirs`: the next round
    // starts from theirs as read and chosen as this program's.
    std::function<void(const QByteArray &chosen, const QByteArray &theirs)> take;
    // The server holds `text` now (stored here, or held already).
    std::function<void(const QByteArray &text)> stored;
    // The question about the records both changed (named); empty: the common one, naming the
    // document by `name`.
    std::function<QString(const QStringList &records)> question;
    QString name;
    // What Enter answers at the question (none: Yes).
    QMessageBox::StandardButton defaultAnswer = QMessageBox::NoButton;
    // The upload's length argument: the text's length, or 0 where the SDK measures it.
    bool measuredBySdk = false;
    QWidget *parent = nullptr;

    explicit DocumentUpload(int type) : m_type(type) {}
    Outcome run();
    int code() const { return m_code; }
    // The server's copy of a document: 1 read (the text ends in a zero), 0 none on the server,
    // negative not read.
    static int fetch(int type, QByteArray *text);

    // Questions one upload asks at most: one more overtaken by another store is refused.
    static const int kQuestions = 3;

private:
    int m_type;
    int m_code = 0;
};
