#include "file_url.h"

#include "file_text.h"

#include <QByteArray>
#include <QSysInfo>
#include <QUrl>

namespace {

bool IsThisComputer(const QString& host)
{
    return host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<std::string> LocalPathOf(const QUrl& url)
{
    if (!url.isLocalFile() || !IsThisComputer(url.host()))
        return std::nullopt;
    QUrl here = url;
    here.setHost({});
    const QByteArray bytes = QByteArray::fromPercentEncoding(here.path(QUrl::FullyEncoded).toLatin1());
    if (QString::fromUtf8(bytes).toUtf8() != bytes)
        return bytes.toStdString();     // not UTF-8: only POSIX names files so, by these very bytes
    return ToPath(here.toLocalFile());  // Windows' "/C:/..." made "C:\..."
}
