#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class QUrl;

// What the callbook tells about one station: the values of its station record.
struct QrzStation
{
    QString call;
    QString fname;   // first name
    QString name;    // last name
    QString addr1;
    QString addr2;
    QString state;
    QString zip;
    QString country;
    QString email;

    // Always four lines: "fname name", addr1, "addr2, state zip", country.
    QStringList addressLines() const;
    // The lines as one memo text.
    QString address() const { return addressLines().join(QLatin1Char('\n')); }
};

struct QrzResult
{
    bool found = false;
    QString error; // the service's text or the network's, when not found
    QrzStation station;
};

// The client of the QRZ XML callbook: a login for a session key, then the call with that
// key. Each request waits in a local event loop, so windows keep painting meanwhile, and
// is aborted after the timeout.
class QrzClient
{
public:
    static constexpr const char *DefaultEndpoint = "https://xmldata.qrz.com/xml/current/";
    static constexpr int DefaultTimeoutSeconds = 20;
    static constexpr qint64 MaxResponseBytes = 1 << 20;

    // Reads the endpoint ("Endpoint") and the timeout in seconds ("Timeout") from the
    // section "QRZ" of the folder's Kestrilo.ini; the response file goes to the folder.
    explicit QrzClient(const QString &programFolder);
    ~QrzClient();

    QString endpoint() const { return m_endpoint; }
    void setEndpoint(const QString &endpoint) { m_endpoint = endpoint; }
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setCredentials(const QString &userId, const QString &password);

    // Logs in, asks for the call, and logs in once more when the service has dropped the
    // session. Never throws for the service's or the network's failures: they come back
    // as the result's error text.
    QrzResult lookup(const QString &call);

    // The two request URLs, every value percent-encoded.
    QUrl loginUrl() const;
    QUrl callUrl(const QString &key, const QString &call) const;

    static QString responseFileName() { return QStringLiteral("QRZTemp.xml"); }

private:
    struct Reply
    {
        QByteArray body;
        QString error;
    };
    Reply get(const QUrl &url);
    QUrl url(const QByteArray &query) const;
    void keepResponse(QByteArray body) const;

    QString m_folder;
    QString m_endpoint;
    int m_timeoutMs;
    QString m_userId;
    QString m_password;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
