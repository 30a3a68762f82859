// Files dropped on a window: the frame widget accepts them when the window
// asked for files, and the window gets WM_DROPFILES with their paths.

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/window_p.h"

namespace {

// The drops whose WM_DROPFILES is being handled, by their number.
struct Drops {
    std::map<HDROP, std::vector<std::string>> files;
    HDROP next = 1;
};

Drops& theDrops() {
    static Drops drops;
    return drops;
}

// A local file's path with the bytes of its name as they are: the URL keeps
// bytes that are not UTF-8 percent-encoded, which a decoded QString would
// replace.
std::string localPath(const QUrl& url) {
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty())
        path.prepend(("//" + url.host(QUrl::FullyEncoded)).toLatin1());
    return path.toStdString();
}

std::vector<std::string> localFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(localPath(url));
    return files;
}

} // namespace

bool dragHoldsFiles(const QMimeData* data) {
    return !localFiles(data).empty();
}

bool dropFiles(HWND window, const QMimeData* data) {
    std::vector<std::string> files = localFiles(data);
    if (files.empty())
        return false;
    Drops& drops = theDrops();
    HDROP drop = drops.next;
    while (drop == 0 || drops.files.count(drop))
        ++drop;
    drops.next = static_cast<HDROP>(drop + 1);
    drops.files[drop] = std::move(files);
    SendMessage(window, WM_DROPFILES, drop, 0);
    drops.files.erase(drop);
    return true;
}

void DragAcceptFiles(HWND window, BOOL accept) {
    if (QWidget* frame = FrameWidget(window))
        frame->setAcceptDrops(accept != FALSE);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    if (buffer && size > 0)
        buffer[0] = '\0';
    const auto& files = theDrops().files;
    auto it = files.find(drop);
    if (it == files.end())
        return 0;
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(it->second.size());
    if (index >= it->second.size())
        return 0;
    const std::string& path = it->second[index];
    if (buffer && size > 0) {
        const size_t n = std::min<size_t>(path.size(), size - 1);
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<UINT>(path.size());
}
