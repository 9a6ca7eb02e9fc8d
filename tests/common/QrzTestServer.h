#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A callbook on the loopback interface that answers the XML service's two requests in
// its shape. It runs in the test's thread: whoever waits on it must run the event loop.
class QrzTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray target;                // as sent: path and query, still encoded
        QHash<QString, QString> items;    // the query's items, ";"-separated, decoded
        bool isLogin() const { return items.contains(QStringLiteral("username")); }
    };
    // The body to answer with; an empty body leaves the request unanswered.
    using Handler = std::function<QByteArray(const Request &)>;

    QrzTestServer();
    QString endpoint() const; // http://127.0.0.1:PORT/bin/xml
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request> &requests() const { return m_requests; }
    int logins() const;

    // Answers in the service's shape.
    static QByteArray sessionAnswer(const QString &key, const QString &error = QString());
    static QByteArray stationAnswer(const QHash<QString, QString> &values, const QString &key);
    // A service with one user and the stations it knows, whose session keys are k1, k2, ...
    // and whose first expiredKeys keys have timed out when they are used.
    Handler service(const QString &user, const QString &password,
                    const QHash<QString, QHash<QString, QString>> &stations, int expiredKeys = 0);

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_keys = 0;
};
