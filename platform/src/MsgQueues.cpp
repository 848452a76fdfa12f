/*
 * Builds message queue handles on POSIX message queues. Each handle is a KernelObject that exposes
 * its descriptor, so the general wait function can wait for it. Queues are opened non-blocking:
 * reading and writing try at once, wait only when the queue is empty or full, and then try again.
 * The functions in MsgQueues let other code pass a queue on by name and write to it without
 * holding a handle.
 */
#include "MsgQueues.h"

#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "MsgQueue.h"
#include "WideText.h"
#include "WinBase.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mqueue.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// Owns the descriptor and closes it when destroyed. The creator also unlinks the name; programs
// that have the queue open can go on using it, but a later open by that name no longer finds it.
class MessageQueue : public KernelObject
{
public:
    MessageQueue(mqd_t queue, std::string name, bool readAccess, bool created)
        : queue(queue)
        , name(std::move(name))
        , readAccess(readAccess)
        , created(created)
    {
    }
    ~MessageQueue() override
    {
        mq_close(queue);
        if (created)
            mq_unlink(name.c_str());
    }

    // On Linux a queue descriptor is a file descriptor, which is what makes polling it possible.
    int descriptor() const override { return int(queue); }
    // A reading handle becomes ready when a message is there, a writing one when there is room.
    short pollEvents() const override { return readAccess ? POLLIN : POLLOUT; }

    const mqd_t queue;
    const std::string name;
    const bool readAccess;
    const bool created;
};

// The fallback is used when the file cannot be read or does not start with a positive number.
long kernelLimit(const char *file, long fallback)
{
    std::string text;
    if (!DeviceRoot::readFile(file, text))
        return fallback;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 ? value : fallback;
}

// Queues are named after the device root, so that parallel devices never share one.
std::string posixName(const std::string &name)
{
    // Computed at the first call and then kept, so the device root must be settled before the
    // first queue is named.
    static const std::string prefix = [] {
        char hash[32];
        snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>()(DeviceRoot::path()));
        return std::string("/kelvane-") + hash + "-";
    }();
    static std::atomic<unsigned> unnamed{0};
    // The process id and the counter keep unnamed queues apart: the third one of process 412 has
    // the base "unnamed-412-3".
    std::string base = name.empty() ? "unnamed-" + std::to_string(getpid()) + "-" + std::to_string(++unnamed)
                                    : fileNameFor(name);
    // The prefix takes 26 characters, which leaves 224 for the base and keeps the whole below the
    // 255 that Linux allows.
    return (prefix + base).substr(0, 250);
}

MessageQueue *findQueue(HANDLE handle)
{
    auto *queue = dynamic_cast<MessageQueue *>(KernelObject::find(handle));
    if (!queue)
        setLastError(ERROR_INVALID_HANDLE);
    return queue;
}

// Waits until the queue can be read or written; false on time-out.
bool waitFor(MessageQueue &queue, DWORD timeoutMs)
{
    return WaitForSingleObject(&queue, timeoutMs) == WAIT_OBJECT_0;
}

} // namespace

extern "C" HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS *options)
{
    if (!options || options->dwSize < sizeof(MSGQUEUEOPTIONS)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const long maxMessages = kernelLimit("/proc/sys/fs/mqueue/msg_max", 10);
    const long maxSize = kernelLimit("/proc/sys/fs/mqueue/msgsize_max", 8192);
    mq_attr attributes = {};
    // Zero, or a request at or above the kernel's limit, gives the limit, because mq_open refuses
    // larger values to ordinary users. With a limit of 10, a request of 4 stays 4, while 0 and 50
    // both become 10.
    attributes.mq_maxmsg = options->dwMaxMessages && long(options->dwMaxMessages) < maxMessages
        ? long(options->dwMaxMessages)
        : maxMessages;
    attributes.mq_msgsize = options->cbMaxMessage && long(options->cbMaxMessage) < maxSize
        ? long(options->cbMaxMessage)
        : maxSize;

    const std::string posix = posixName(WideText::toUtf8(name));
    // Without O_NONBLOCK an empty or full queue would block inside the call, and the caller's
    // time-out would never be looked at.
    const int access = (options->bReadAccess ? O_RDONLY : O_WRONLY) | O_NONBLOCK | O_CLOEXEC;
    bool created = true;
    // Exclusive creation shows who made the queue, and so who unlinks it. When it exists already
    // it is opened as it is, and the attributes asked for here have no effect.
    mqd_t queue = mq_open(posix.c_str(), access | O_CREAT | O_EXCL, 0600, &attributes);
    if (queue == mqd_t(-1) && errno == EEXIST) {
        created = false;
        queue = mq_open(posix.c_str(), access);
    }
    if (queue == mqd_t(-1)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The last error is set on success too: it is how a caller with a valid handle learns that the
    // queue was there before.
    setLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return KernelObject::add(new MessageQueue(queue, posix, options->bReadAccess, created));
}

extern "C" BOOL ReadMsgQueue(HANDLE handle, LPVOID buffer, DWORD bufferSize, DWORD *bytesRead, DWORD timeoutMs,
                             DWORD *flags)
{
    MessageQueue *queue = findQueue(handle);
    if (!queue)
        return FALSE;
    if (!queue->readAccess || !buffer) {
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // mq_receive refuses a buffer smaller than the queue's message size, even for a short message.
    // So the message is received into a full-sized buffer first and its real length compared with
    // the caller's.
    mq_attr attributes;
    mq_getattr(queue->queue, &attributes);
    std::vector<char> message(size_t(attributes.mq_msgsize));
    for (;;) {
        const ssize_t got = mq_receive(queue->queue, message.data(), message.size(), nullptr);
        if (got >= 0) {
            if (DWORD(got) > bufferSize) {
                setLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
            std::copy(message.begin(), message.begin() + got, static_cast<char *>(buffer));
            if (bytesRead)
                *bytesRead = DWORD(got);
            if (flags)
                *flags = 0;
            return TRUE;
        }
        // Another reader may take the message between the wake-up and the next receive, so a
        // successful wait leads to another try and not straight to a result.
        if (errno != EAGAIN || !waitFor(*queue, timeoutMs)) {
            setLastError(ERROR_TIMEOUT);
            return FALSE;
        }
    }
}

extern "C" BOOL WriteMsgQueue(HANDLE handle, LPVOID data, DWORD size, DWORD timeoutMs, DWORD)
{
    MessageQueue *queue = findQueue(handle);
    if (!queue)
        return FALSE;
    // A message of no bytes is allowed, and only then may the data be null.
    if (queue->readAccess || (!data && size)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (;;) {
        if (mq_send(queue->queue, static_cast<const char *>(data), size, 0) == 0)
            return TRUE;
        if (errno == EMSGSIZE) {
            setLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (errno != EAGAIN || !waitFor(*queue, timeoutMs)) {
            setLastError(ERROR_TIMEOUT);
            return FALSE;
        }
    }
}

extern "C" BOOL CloseMsgQueue(HANDLE queue)
{
    // The type check keeps this call from closing a handle of another kind.
    if (!findQueue(queue))
        return FALSE;
    return CloseHandle(queue);
}

namespace MsgQueues {

std::string nameOf(HANDLE handle)
{
    MessageQueue *queue = findQueue(handle);
    return queue ? queue->name : std::string();
}

bool post(const std::string &name, const void *data, size_t size)
{
    // Without O_CREAT a missing queue fails with ENOENT instead of being made anew.
    // PowerManager::broadcast reads errno after a failure, so nothing here may overwrite it.
    const mqd_t queue = mq_open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (queue == mqd_t(-1))
        return false;
    const bool sent = mq_send(queue, static_cast<const char *>(data), size, 0) == 0;
    mq_close(queue);
    return sent;
}
}
