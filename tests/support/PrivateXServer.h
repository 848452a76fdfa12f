#ifndef KELVANE_PRIVATEXSERVER_H
#define KELVANE_PRIVATEXSERVER_H

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// An Xvfb of a test's own, which the test may take away from its clients.
// It needs no Qt, so that it can start before the application object.
class PrivateXServer
{
public:
    ~PrivateXServer() { stop(); }
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // Starts the server on a free display: its name (":N"), empty when none
    // came within thirty seconds.
    std::string start()
    {
        int report[2];
        if (pipe(report) != 0)
            return std::string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, report[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char *const argv[] = {const_cast<char *>("Xvfb"), const_cast<char *>("-displayfd"), const_cast<char *>("1"),
                              const_cast<char *>("-screen"), const_cast<char *>("0"),
                              const_cast<char *>("480x640x24"), const_cast<char *>("-nolisten"),
                              const_cast<char *>("tcp"), nullptr};
        const bool spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);
        std::string number;
        pollfd readable = {report[0], POLLIN, 0};
        while (spawned && number.find('\n') == std::string::npos && poll(&readable, 1, 30000) > 0) {
            char buffer[16];
            const ssize_t got = read(report[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, size_t(got));
        }
        close(report[0]);
        if (!spawned)
            pid = 0;
        if (number.find('\n') == std::string::npos) {
            stop();
            return std::string();
        }
        return ":" + number.substr(0, number.find('\n'));
    }

    // Ends the server, as a killed X server ends: its clients lose their
    // connections.
    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }

private:
    pid_t pid = 0;
};

#endif
