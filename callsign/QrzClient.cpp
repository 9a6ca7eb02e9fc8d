/*
 * Looks up a callsign in the QRZ XML callbook and turns the answer into a QrzStation. lookup calls
 * get twice in turn: once with loginUrl for a session key, then with callUrl for the station. get
 * runs each request in a local event loop that ends when the reply finishes, the timer fires or
 * the download grows too large. Each body is parsed by readDocument into a three-level tree, and
 * sessionOf and stationOf pick the records from it by name, else by position. The network manager
 * is created on the first request and reused for the client's life.
 */
#include "callsign/QrzClient.h"

#include "storage/ProgramSettings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <vector>

namespace {

// The document as far as the service's answers go: the root, its children and theirs.
struct XmlElement
{
    QString name; // local name: the service answers in its own namespace
    QString text;
    std::vector<XmlElement> children;

    // Returns the first child whose name matches regardless of case, or null when none does, so of
    // two children with one name the earlier one is found.
    const XmlElement *child(QStringView wanted) const
    {
        for (const XmlElement &c : children)
            if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    QString childText(QStringView wanted) const
    {
        const XmlElement *c = child(wanted);
        return c ? c->text.trimmed() : QString();
    }
};

// Only three levels become elements: the root, its children, and their children. Each grandchild's
// text takes in the text of anything nested deeper, with the tags dropped. Returns false with
// error set when the reader fails or no root element exists.
bool readDocument(const QByteArray &bytes, XmlElement &root, QString &error)
{
    QXmlStreamReader r(bytes);
    if (r.readNextStartElement()) {
        root.name = r.name().toString();
        while (r.readNextStartElement()) {
            XmlElement &child = root.children.emplace_back();
            child.name = r.name().toString();
            while (r.readNextStartElement()) {
                XmlElement &grandchild = child.children.emplace_back();
                grandchild.name = r.name().toString();
                grandchild.text = r.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        }
    }
    // Reading on to the end makes malformed content after the last record show up as an error;
    // stopping at the last start element would let it pass.
    while (!r.atEnd() && !r.hasError())
        r.readNext();
    // An empty name means no start element was seen at all, as with an empty body.
    if (r.hasError() || root.name.isEmpty()) {
        error = QStringLiteral("The QRZ service's answer could not be read: %1")
                    .arg(r.hasError() ? r.errorString() : QStringLiteral("no XML document"));
        return false;
    }
    return true;
}

// The session record of an answer: "Session", else the root's first child.
const XmlElement *sessionOf(const XmlElement &root)
{
    if (const XmlElement *s = root.child(u"Session"))
        return s;
    return root.children.empty() ? nullptr : &root.children.front();
}

// The station record: "Callsign", else the root's first child when another follows it.
const XmlElement *stationOf(const XmlElement &root)
{
    if (const XmlElement *c = root.child(u"Callsign"))
        return c;
    // A lone child is taken as a session record, not a station. For example, children [Session]
    // give null, while [Foo, Session] give Foo.
    if (root.children.size() < 2 || root.children.front().name.compare(u"Session", Qt::CaseInsensitive) == 0)
        return nullptr;
    return &root.children.front();
}

void readStation(const XmlElement &element, QrzStation &s)
{
    // Names compare exactly; of two with one name the later wins.
    const std::pair<const char16_t *, QString *> wanted[] = {
        {u"call", &s.call}, {u"fname", &s.fname}, {u"name", &s.name}, {u"addr1", &s.addr1},
        {u"addr2", &s.addr2}, {u"state", &s.state}, {u"zip", &s.zip}, {u"country", &s.country},
        {u"email", &s.email},
    };
    // Every matching child assigns its value in turn, so a later duplicate overwrites an earlier
    // one.
    for (const XmlElement &c : element.children)
        for (const auto &[name, value] : wanted)
            if (c.name == QStringView(name))
                *value = c.text.trimmed();
}

} // namespace

QStringList QrzStation::addressLines() const
{
    // The separators are added even when parts are empty. For example, an empty addr2 with state
    // "TX" and zip "75001" gives ",  TX 75001".
    return {fname + QLatin1Char(' ') + name, addr1,
            addr2 + QLatin1String(", ") + state + QLatin1Char(' ') + zip, country};
}

QrzClient::QrzClient(const QString &programFolder)
    : m_folder(programFolder)
{
    const ProgramSettings ini{ProgramFolder(programFolder)};
    m_endpoint = ini.qrzEndpoint();
    if (m_endpoint.isEmpty())
        m_endpoint = QLatin1String(DefaultEndpoint);
    bool ok = false;
    // A value that is not a number, or lies outside 1..600, falls back to the default. For
    // example, "30" gives 30000 ms, while "0", "700" or "abc" give 20000 ms.
    const int seconds = ini.qrzTimeout().toInt(&ok);
    m_timeoutMs = (ok && seconds > 0 && seconds <= 600 ? seconds : DefaultTimeoutSeconds) * 1000;
}

QrzClient::~QrzClient() = default;

void QrzClient::setCredentials(const QString &userId, const QString &password)
{
    m_userId = userId;
    m_password = password;
}

QUrl QrzClient::url(const QByteArray &query) const
{
    // The query is already percent-encoded, so it is joined as bytes. An endpoint that cannot be
    // parsed strictly yields an invalid URL, which get turns into its error text.
    return QUrl::fromEncoded(m_endpoint.trimmed().toUtf8() + '?' + query, QUrl::StrictMode);
}

QUrl QrzClient::loginUrl() const
{
    return url("username=" + QUrl::toPercentEncoding(m_userId) + ";password="
               + QUrl::toPercentEncoding(m_password) + ";agent=q5.0");
}

QUrl QrzClient::callUrl(const QString &key, const QString &call) const
{
    return url("s=" + QUrl::toPercentEncoding(key) + ";callsign=" + QUrl::toPercentEncoding(call));
}

QrzClient::Reply QrzClient::get(const QUrl &url)
{
    Reply result;
    const QString scheme = url.scheme().toLower();
    // Rejected before any request is made, so a wrong endpoint never reaches the network manager.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.error = QStringLiteral("The QRZ endpoint \"%1\" is not an http or https address.").arg(m_endpoint);
        return result;
    }
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kestrilo"));
    QNetworkReply *reply = m_network->get(request);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    // Both abort paths end in finished, so this one connection quits the loop for success, timeout
    // and oversize alike.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (received > MaxResponseBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    timer.start(m_timeoutMs);
    // A reply that finished before the connection was made would never emit finished again, and
    // exec would then wait forever.
    if (!reply->isFinished())
        loop.exec();
    timer.stop();

    // The flags are checked before error(), because an aborted reply reports a cancellation whose
    // text would hide the real reason.
    if (timedOut)
    {
        // Rounds up to whole seconds. For example, 1500 ms gives "2 seconds", and 1000 ms gives "1
        // second".
        const int seconds = (m_timeoutMs + 999) / 1000;
        result.error = QStringLiteral("The QRZ service did not answer within %1 second%2.")
                           .arg(seconds).arg(seconds == 1 ? "" : "s");
    }
    else if (tooLarge)
        result.error = QStringLiteral("The QRZ service's answer is too large.");
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else
        result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

// The last station answer is kept in the program folder for a look at it. It is written
// whole or not at all, and never holds the password, even from a server that echoes it.
void QrzClient::keepResponse(QByteArray body) const
{
    // Both the raw UTF-8 form and the percent-encoded form are masked. The body arrives by value,
    // so the caller's bytes stay as they were.
    if (!m_password.isEmpty()) {
        body.replace(m_password.toUtf8(), "********");
        body.replace(QUrl::toPercentEncoding(m_password), "********");
    }
    // QSaveFile writes to a temporary file. Without commit, after a failed open or a short write,
    // the previous response file stays untouched.
    QSaveFile file(m_folder + responseFileName());
    if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size())
        file.commit();
}

QrzResult QrzClient::lookup(const QString &call)
{
    QrzResult result;
    // The second round runs only when the call answer shows the session was lost. Every other
    // outcome returns from inside the loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Reply login = get(loginUrl());
        if (!login.error.isEmpty()) {
            result.error = login.error;
            return result;
        }
        XmlElement loginRoot;
        // readDocument writes its own reason into result.error when it fails.
        if (!readDocument(login.body, loginRoot, result.error))
            return result;
        const XmlElement *session = sessionOf(loginRoot);
        const QString key = session ? session->childText(u"Key") : QString();
        if (key.isEmpty()) {
            const QString error = session ? session->childText(u"Error") : QString();
            result.error = error.isEmpty() ? QStringLiteral("The QRZ service gave no session key.") : error;
            return result;
        }

        const Reply answer = get(callUrl(key, call));
        if (!answer.error.isEmpty()) {
            result.error = answer.error;
            return result;
        }
        // The answer is stored before parsing, so an unreadable answer can still be looked at on
        // disk.
        keepResponse(answer.body);
        XmlElement root;
        if (!readDocument(answer.body, root, result.error))
            return result;
        if (const XmlElement *station = stationOf(root)) {
            readStation(*station, result.station);
            result.found = true;
            // This clears a "no data" text left by the first round when the second round finds the
            // station.
            result.error.clear();
            return result;
        }
        session = sessionOf(root);
        const QString error = session ? session->childText(u"Error") : QString();
        // The session counts as lost when the answer has no session record, its key is empty, or
        // its error mentions a session timeout.
        const bool sessionLost = !session || session->childText(u"Key").isEmpty()
                                 || error.contains(QLatin1String("Session Timeout"), Qt::CaseInsensitive);
        result.error = error.isEmpty() ? QStringLiteral("The QRZ service has no data for %1.").arg(call) : error;
        if (!sessionLost)
            return result;
    }
    // Reached only after both rounds lost their session; the second round's error text is
    // returned.
    return result;
}
