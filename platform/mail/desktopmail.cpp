/*
 * Turns a message into command-line arguments, starts the mail program directly and waits for it
 * to end. Only the subject, plain-text body, attachment paths and recipients are passed on; the
 * sender and HTML body are not.
 */
#include "platform/mail/desktopmail.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qrv::mail {

std::vector<std::string> DesktopMailArguments(const Message& message)
{
    std::vector<std::string> args = {"--utf8"};
    if (!message.subject.empty()) {
        args.push_back("--subject");
        args.push_back(message.subject);
    }
    if (!message.textBody.empty()) {
        args.push_back("--body");
        args.push_back(message.textBody);
    }
    for (const Attachment& a : message.attachments) {
        args.push_back("--attach");
        args.push_back(a.path);
    }
    for (const std::string& to : message.to)
        if (IsValidAddress(to))
            args.push_back(to);
    return args;
}

bool SendThroughDesktop(const Message& message, std::string& error, const std::string& program)
{
    const std::string exe = program.empty() ? "xdg-email" : program;
    std::vector<std::string> args = DesktopMailArguments(message);
    args.insert(args.begin(), exe);
    // These pointers lead into the strings of args, so args must not change from here until the
    // program has been started.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // A null pointer marks the end of the argument list.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself, so the message uses rc and
    // not errno.
    const int rc = posix_spawnp(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        error = "The desktop's mail program could not be started (" + exe + ": " + std::strerror(rc) + ").";
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit status exists only after a normal exit; a program ended by a signal is reported as
    // -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "The desktop's mail program could not open the message (" + exe + " ended with " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ").";
        return false;
    }
    return true;
}

}  // namespace qrv::mail
