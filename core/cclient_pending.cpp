// Slots that the constructor connects and the 500 ms timer's steps whose services are built
// with their own areas (live video, organisation, playback and download, PTZ, windows, tours).
// Each moves to its area's file when that area is built; until then it does nothing.
#include "cclient.h"

#include "recordsearchresult.h"

void CClient::processDownloadQueue() {}
void CClient::updatePlaybackTime() {}
void CClient::closeAllPlayback() {}

void CClient::clearRecordList()
{
    qDeleteAll(m_recordResults);
    m_recordResults.clear();
    m_recordModel.clearRows();
}

void CClient::onPlayBackFiled(int, int) {}
void CClient::onSetProces(int, int) {}
void CClient::onDownLoadChanged() {}

// GPS positions reach the other subsystems through the SDK's GPS callback; nothing to do here.
void CClient::onParseGPS(QString, QByteArray, long, int) {}
