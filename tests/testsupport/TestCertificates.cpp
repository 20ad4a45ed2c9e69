/*
 * Builds a small set of test certificates by running the openssl command line tool in one folder.
 * make() has to run first: it sets the folder and creates two separate authorities, then signs a
 * server and a client certificate with one and a stranger's client certificate with the other.
 * makeClientP12() later signs a further client with the first authority's files and packs it with
 * its key. The steps share the folder through file names built from a common stem, and a step that
 * fails returns false and leaves its reason in m_error.
 */
#include "TestCertificates.h"

#include "shared/RunAndCaptureOutput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

QString TestCertificates::path(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

// A tool that cannot be started and one that exits with an error are treated alike. `error` is
// written only on failure and names the subcommand with its output, not the other arguments.
bool TestCertificates::runOpenssl(const QStringList &arguments, QString &error)
{
    const RunResult run = RunAndCaptureOutput(QStringLiteral("openssl"), arguments);
    if (run.started && run.exitCode == 0)
        return true;
    error = QStringLiteral("openssl %1: %2").arg(arguments.value(0), run.output);
    return false;
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    return runOpenssl(arguments, m_error);
}

// Writes an elliptic curve key on P-256. No cipher is given, so the key file is unencrypted and
// the later steps can read it without a passphrase.
bool TestCertificates::makeKey(const QString &keyFile)
{
    return openssl({ QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-out"),
        keyFile });
}

// Leaves .key, .csr, .ext and .crt files under `name` and overwrites those of an earlier call. The
// .crt and .key of `caName` must already be in the folder. A negative `days` asks for a
// certificate that has already expired.
bool TestCertificates::makeSigned(const QString &name, const QString &commonName, const QString &extensions,
    const QString &caName, int days)
{
    const QString key = path(name + QStringLiteral(".key"));
    const QString csr = path(name + QStringLiteral(".csr"));
    const QString ext = path(name + QStringLiteral(".ext"));
    QFile extFile(ext);
    if (!extFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = extFile.errorString();
        return false;
    }
    // The extensions go to a file because the request does not carry them; openssl adds them from
    // there when it signs.
    extFile.write(extensions.toUtf8());
    extFile.close();
    if (!makeKey(key))
        return false;
    if (!openssl({ QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"), key,
            QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName, QStringLiteral("-out"), csr }))
        return false;
    const QString crt = path(name + QStringLiteral(".crt"));
    // Zero also takes this way. The serial number comes from the clock in milliseconds, so no
    // serial file has to be kept beside the authority.
    if (days >= 0) {
        return openssl({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr,
            QStringLiteral("-CA"), path(caName + QStringLiteral(".crt")), QStringLiteral("-CAkey"),
            path(caName + QStringLiteral(".key")), QStringLiteral("-set_serial"),
            QString::number(QDateTime::currentMSecsSinceEpoch()), QStringLiteral("-extfile"), ext,
            QStringLiteral("-days"), QString::number(days), QStringLiteral("-out"), crt });
    }
    // An expired certificate, valid for one day that ended |days| days ago: only "openssl ca"
    // takes explicit dates.
    const QString caDir = path(name + QStringLiteral("-ca"));
    // "openssl ca" works with a database and a configuration file, so each expired certificate
    // gets a folder of its own for them.
    QDir().mkpath(caDir);
    QFile index(QDir(caDir).filePath(QStringLiteral("index.txt")));
    QFile config(QDir(caDir).filePath(QStringLiteral("ca.cnf")));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = config.errorString();
        return false;
    }
    // The database only has to exist; closing the file unwritten leaves it there, empty, before
    // openssl opens it.
    index.close();
    // The policy asks for nothing but a common name, which is all that the request's subject
    // holds.
    config.write(QStringLiteral(
        "[ca]\ndefault_ca = test\n[test]\ndatabase = %1\nnew_certs_dir = %2\nserial = %2/serial\n"
        "default_md = sha256\npolicy = any\nunique_subject = no\n"
        "[any]\ncommonName = supplied\n")
                     .arg(index.fileName(), caDir)
                     .toUtf8());
    config.close();
    // `days` is negative here: with -3 the certificate ends three days ago and starts four days
    // ago. UTC is needed because the dates below are written with a closing Z.
    const QDateTime end = QDateTime::currentDateTimeUtc().addDays(days);
    // -batch keeps openssl from asking for confirmation, which would leave the run waiting for an
    // answer.
    return openssl(
        { QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), config.fileName(),
            QStringLiteral("-cert"), path(caName + QStringLiteral(".crt")), QStringLiteral("-keyfile"),
            path(caName + QStringLiteral(".key")), QStringLiteral("-rand_serial"), QStringLiteral("-notext"),
            QStringLiteral("-extfile"), ext, QStringLiteral("-in"), csr, QStringLiteral("-out"), crt,
            QStringLiteral("-startdate"), end.addDays(-1).toString(QStringLiteral("yyyyMMddHHmmss'Z'")),
            QStringLiteral("-enddate"), end.toString(QStringLiteral("yyyyMMddHHmmss'Z'")) });
}

bool TestCertificates::make(const QString &folder, const QStringList &serverNames)
{
    m_folder = folder;
    // Makes a self-signed authority. The critical CA:TRUE and keyCertSign mark its certificate as
    // one that may sign others; the certificates signed later carry CA:FALSE or no such mark.
    const auto makeCa = [this](const QString &name, const QString &commonName) {
        return makeKey(path(name + QStringLiteral(".key")))
            && openssl({ QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                QStringLiteral("-key"), path(name + QStringLiteral(".key")), QStringLiteral("-subj"),
                QStringLiteral("/CN=") + commonName, QStringLiteral("-days"), QStringLiteral("30"),
                QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
                QStringLiteral("-out"), path(name + QStringLiteral(".crt")) });
    };
    // Both authorities come first, since makeSigned reads their files.
    if (!makeCa(QStringLiteral("ca"), QStringLiteral("Kestrel Test CA"))
        || !makeCa(QStringLiteral("stranger-ca"), QStringLiteral("Stranger CA")))
        return false;

    QStringList alt;
    for (const QString &name : serverNames) {
        const bool isIp = !name.isEmpty() && name.front().isDigit() && name.contains(QLatin1Char('.'));
        alt << (isIp ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + name;
    }
    const QString serverExt = QStringLiteral("subjectAltName=%1\nextendedKeyUsage=serverAuth\n"
                                             "basicConstraints=CA:FALSE\n")
                                  .arg(alt.join(QLatin1Char(',')));
    const QString clientExt = QStringLiteral("extendedKeyUsage=clientAuth\nbasicConstraints=CA:FALSE\n");
    // The stranger differs from the client in its authority, not in its extensions, so a server
    // that trusts only "ca" turns it down for its issuer.
    if (!makeSigned(QStringLiteral("server"), serverNames.value(0), serverExt, QStringLiteral("ca"), 30)
        || !makeSigned(QStringLiteral("client"), clientCommonName(), clientExt, QStringLiteral("ca"), 30)
        || !makeSigned(QStringLiteral("stranger"), QStringLiteral("Stranger Shop"), clientExt,
            QStringLiteral("stranger-ca"), 30))
        return false;

    // Joins certificate and key, in that order, into one .pem for programs that take both from a
    // single file.
    for (const QString &name : { QStringLiteral("client"), QStringLiteral("stranger") }) {
        QFile pem(path(name + QStringLiteral(".pem")));
        QFile crt(path(name + QStringLiteral(".crt")));
        QFile key(path(name + QStringLiteral(".key")));
        if (!pem.open(QIODevice::WriteOnly | QIODevice::Truncate) || !crt.open(QIODevice::ReadOnly)
            || !key.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot write ") + pem.fileName();
            return false;
        }
        pem.write(crt.readAll());
        pem.write(key.readAll());
        pem.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// Needs the authority that make() left in the folder. The stem is fixed, so a second call replaces
// the p12client files; only the file at `p12Path` is the caller's to name. A negative `days` gives
// an expired client.
bool TestCertificates::makeClientP12(
    const QString &p12Path, const QString &password, int days, const QString &commonName)
{
    const QString name = QStringLiteral("p12client");
    if (!makeSigned(
            name, commonName, QStringLiteral("extendedKeyUsage=clientAuth\n"), QStringLiteral("ca"), days))
        return false;
    // The password reaches openssl through a file, which keeps it out of the process's argument
    // list. openssl takes the first line of that file, so the password must not contain a line
    // break.
    const QString passFile = path(name + QStringLiteral(".pass"));
    QFile pass(passFile);
    if (!pass.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = pass.errorString();
        return false;
    }
    pass.write(password.toUtf8());
    pass.close();
    return openssl({ QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"),
        path(name + QStringLiteral(".crt")), QStringLiteral("-inkey"), path(name + QStringLiteral(".key")),
        QStringLiteral("-certfile"), caCertificate(), QStringLiteral("-passout"),
        QStringLiteral("file:") + passFile, QStringLiteral("-out"), p12Path });
}
