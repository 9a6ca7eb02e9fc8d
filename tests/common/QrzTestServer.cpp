#include "QrzTestServer.h"

#include <QTcpSocket>
#include <QUrl>

namespace {

QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QrzTestServer::QrzTestServer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString QrzTestServer::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1/bin/xml").arg(m_server.serverPort());
}

int QrzTestServer::logins() const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += r.isLogin() ? 1 : 0;
    return n;
}

void QrzTestServer::serve(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > 65536)
            socket->abort();
        return;
    }
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    m_buffers.remove(socket);

    Request request;
    request.target = requestLine.value(1);
    const qsizetype q = request.target.indexOf('?');
    if (q >= 0)
        for (const QByteArray &item : request.target.mid(q + 1).split(';')) {
            const qsizetype eq = item.indexOf('=');
            request.items.insert(QUrl::fromPercentEncoding(item.left(eq)),
                                 QUrl::fromPercentEncoding(eq < 0 ? QByteArray() : item.mid(eq + 1)));
        }
    m_requests << request;
    const QByteArray body = m_handler ? m_handler(request) : QByteArray();
    if (body.isEmpty())
        return; // a server that never answers
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

QByteArray QrzTestServer::sessionAnswer(const QString &key, const QString &error)
{
    QByteArray session = "<Session>";
    if (!key.isEmpty())
        session += "<Key>" + escaped(key) + "</Key>";
    if (!error.isEmpty())
        session += "<Error>" + escaped(error) + "</Error>";
    session += "<Count>12</Count><GMTime>Sat Dec 12 14:00:00 2026</GMTime></Session>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n"
           + session + "\n</QRZDatabase>\n";
}

QByteArray QrzTestServer::stationAnswer(const QHash<QString, QString> &values, const QString &key)
{
    QByteArray station = "<Callsign>";
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        station += '<' + it.key().toUtf8() + '>' + escaped(it.value()) + "</" + it.key().toUtf8() + '>';
    station += "<lat>42.1</lat><lon>-72.5</lon><grid>FN32</grid></Callsign>";
    QByteArray answer = sessionAnswer(key);
    answer.insert(answer.indexOf("<Session>"), station + '\n');
    return answer;
}

QrzTestServer::Handler QrzTestServer::service(const QString &user, const QString &password,
                                              const QHash<QString, QHash<QString, QString>> &stations,
                                              int expiredKeys)
{
    return [=, this](const Request &r) -> QByteArray {
        if (r.isLogin()) {
            if (r.items.value(QStringLiteral("username")) != user || r.items.value(QStringLiteral("password")) != password)
                return sessionAnswer(QString(), QStringLiteral("Username/password incorrect "));
            return sessionAnswer(QStringLiteral("k%1").arg(++m_keys));
        }
        const QString key = r.items.value(QStringLiteral("s"));
        const int number = key.mid(1).toInt();
        if (!key.startsWith(QLatin1Char('k')) || number < 1 || number > m_keys)
            return sessionAnswer(QString(), QStringLiteral("Invalid session key"));
        if (number <= expiredKeys)
            return sessionAnswer(QString(), QStringLiteral("Session Timeout"));
        const QString call = r.items.value(QStringLiteral("callsign"));
        if (!stations.contains(call))
            return sessionAnswer(key, QStringLiteral("Not found: ") + call);
        return stationAnswer(stations.value(call), key);
    };
}
