// The loopback SMTP server of tests/views/export/smtp_sink.py, running while
// the object lives; it writes every mail it accepts into a folder, or refuses
// them all when asked.
#pragma once

#include <QProcess>
#include <QStringList>

#include <filesystem>

#ifndef QRV_SOURCE_DIR
#error "QRV_SOURCE_DIR must name the source tree"
#endif

namespace qrvtest {

class SmtpSink {
public:
    explicit SmtpSink(const std::filesystem::path& folder, bool refuse = false)
    {
        std::filesystem::create_directories(folder);
        QStringList args = {QStringLiteral(QRV_SOURCE_DIR "/tests/views/export/smtp_sink.py"),
                            QString::fromStdString(folder.string())};
        if (refuse)
            args << QStringLiteral("--refuse");
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(15000))
            port = m_process.readLine().trimmed().toInt();
    }
    ~SmtpSink()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port = 0;

private:
    QProcess m_process;
};

}  // namespace qrvtest
