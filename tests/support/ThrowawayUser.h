#pragma once

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// An ordinary user made for one test and deleted with it (the tests run as root), with a home
// folder of its own. Programs run as this user through setpriv, which execs them: the process's
// id is the program's own.
class ThrowawayUser {
public:
    ThrowawayUser() = default;
    ~ThrowawayUser() {
        if (!created_)
            return;
        QProcess del;
        del.start(QStringLiteral("userdel"), {QStringLiteral("--remove"), name_});
        del.waitForFinished(30000);
        // Without XDG_RUNTIME_DIR the toolkit makes the user's runtime folder in the temporary
        // folder; it goes with the user.
        QDir(QDir::temp().filePath(QStringLiteral("runtime-") + name_)).removeRecursively();
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    bool create(QString& why) {
        // Not the process's number: tests run as PID 1 or 2 of namespaces of their own.
        name_ = QStringLiteral("dodoraz-t%1").arg(QRandomGenerator::global()->bounded(1000000));
        home_ = QDir::temp().filePath(name_);
        QProcess add;
        add.setProcessChannelMode(QProcess::MergedChannels);
        add.start(QStringLiteral("useradd"),
                  {QStringLiteral("--create-home"), QStringLiteral("--home-dir"), home_,
                   QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                   QStringLiteral("--user-group"), name_});
        if (!add.waitForFinished(30000) || add.exitCode() != 0) {
            why = QStringLiteral("useradd failed: ") + QString::fromLocal8Bit(add.readAll());
            return false;
        }
        created_ = true;
        uid_ = idOf(QStringLiteral("-u"));
        gid_ = idOf(QStringLiteral("-g"));
        if (uid_.isEmpty() || gid_.isEmpty()) {
            why = QStringLiteral("id found no such user ") + name_;
            return false;
        }
        return true;
    }

    const QString& name() const { return name_; }
    const QString& home() const { return home_; }
    const QString& uid() const { return uid_; }

    // Prepares `p` to run `program` as this user with a login's plain environment plus `extra`.
    void prepare(QProcess& p, const QString& program, const QStringList& args,
                 const QProcessEnvironment& extra = {}) const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home_);
        env.insert(QStringLiteral("USER"), name_);
        env.insert(QStringLiteral("LOGNAME"), name_);
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(extra);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home_);
        p.setProgram(QStringLiteral("setpriv"));
        p.setArguments(QStringList{QStringLiteral("--reuid"), uid_, QStringLiteral("--regid"), gid_,
                                   QStringLiteral("--init-groups"), QStringLiteral("--"), program} +
                       args);
    }

private:
    QString idOf(const QString& option) const {
        QProcess id;
        id.start(QStringLiteral("id"), {option, name_});
        id.waitForFinished(10000);
        return QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    }

    QString name_, home_, uid_, gid_;
    bool created_ = false;
};
