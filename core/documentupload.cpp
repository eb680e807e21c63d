#include "documentupload.h"

#include <QMessageBox>

#include "cinitlanguage.h"
#include "corelog.h"
#include "corsett.h"
#include "modalseam.h"

namespace {

int fetchDocumentText(int type, QByteArray *text)
{
    text->clear();
    const int length = P_Client_GetServerDocument(type, nullptr, 0);
    if (length <= 0)
        return length;
    // One byte more than reported and zeroed: the parse stops inside the buffer.
    QByteArray buffer(length + 1, '\0');
    // A copy that gives nothing is a failed fetch, not an empty document.
    const int copied = P_Client_GetServerDocument(type, buffer.data(), length);
    if (copied < 1) {
        qCWarning(lcCore) << "server document" << type << "not fetched:" << copied;
        return copied < 0 ? copied : -1;
    }
    *text = buffer;
    return 1;
}

} // namespace

DocumentUpload::Outcome DocumentUpload::run()
{
    m_code = 0;
    if (!merge)
        return NotRead;
    for (int questions = 0;; ++questions) {
        QByteArray theirs;
        const int fetched = fetchDocumentText(m_type, &theirs);
        if (fetched < 0) {
            qCWarning(lcCore) << "server document" << m_type << "not read before its upload:" << fetched;
            m_code = fetched;
            return NotRead;
        }
        const Merged merged = merge(theirs);
        if (merged.code < 0) {
            qCWarning(lcCore) << "server document" << m_type << "not put together with the edits:" << merged.code;
            m_code = merged.code;
            return NotRead;
        }
        if (merged.asked.isEmpty()) {
            // Nothing to ask: no box stands between this read and the store.
            if (take)
                take(merged.keepMine, theirs);
            if (!merged.server.isEmpty() && merged.keepMine == merged.server) {
                // Nothing of this side's is other than what the server holds: a store would only
                // tell the other workstation of a change that is none.
                qCDebug(lcCore) << "server document" << m_type << "unchanged: not uploaded";
                if (stored)
                    stored(merged.keepMine);
                return Unchanged;
            }
            const int result =
                P_Client_SetServerDocument(m_type, merged.keepMine.constData(), measuredBySdk ? 0 : merged.keepMine.size());
            m_code = result;
            if (result < 0)
                return Failed;
            if (stored)
                stored(merged.keepMine);
            return Stored;
        }
        if (questions == kQuestions) {
            // Stored again there at every answer given here: the edits stay here rather than go
            // over what the other writer keeps storing.
            qCWarning(lcCore) << "server document" << m_type << "changed at every question: not uploaded";
            ModalSeam::messageBox(
                QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                CInitLanguage::text(LANGKEY("Tip.%1 was changed again at another workstation at every answer given here"))
                    .arg(name),
                QMessageBox::Ok, parent);
            return KeptChanging;
        }
        const QString text = question
            ? question(merged.asked)
            : CInitLanguage::text(LANGKEY("Tip.%1 was changed at another workstation since it was read here, in what was edited here too: %2. Keep the changes made here?"))
                  .arg(name, merged.asked.join(QStringLiteral(", ")));
        const int answer = ModalSeam::messageBox(QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")), text,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent,
                                                 defaultAnswer);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return HeldBack;
        // The server's messages came in while the question stood: what was chosen is put onto
        // the copy read then, and the next round reads again.
        if (take)
            take(answer == QMessageBox::Yes ? merged.keepMine : merged.keepTheirs, theirs);
    }
}

int DocumentUpload::fetch(int type, QByteArray *text)
{
    return fetchDocumentText(type, text);
}
