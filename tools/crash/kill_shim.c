// LD_PRELOAD shim for the crash campaign: numbers the file events of the stores (writes,
// syncs, truncations, renames, unlinks on the store files of one data folder) and kills the
// process with SIGKILL just before or just after event N.
//
//   CRASH_DIR=DIR          the data folder whose files count (required; without it the shim
//                          only passes calls through)
//   CRASH_MATCH=A,B        file name prefixes that count (default "prefs.sqlite"); a sync of
//                          the folder itself counts too
//   CRASH_KILL_AT=N        kill at event N (1-based); 0 or unset: never
//   CRASH_KILL_WHEN=before|after   before the call runs, or after it returned (default before)
//   CRASH_EVENT_LOG=FILE   appends "N OP NAME" for every event (counting runs)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static char g_dir[PATH_MAX];
static size_t g_dirLen;
static char g_match[512];
static long g_killAt;
static int g_killAfter;
static int g_logFd = -1;
static long g_events;
static int g_ready;

static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
static ssize_t (*real_pwrite64)(int, const void*, size_t, off64_t);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_ftruncate)(int, off_t);
static int (*real_ftruncate64)(int, off64_t);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned);
static int (*real_unlink)(const char*);
static int (*real_unlinkat)(int, const char*, int);

#define RESOLVE(name) real_##name = (__typeof__(real_##name))dlsym(RTLD_NEXT, #name)

static void resolve(void) {
    RESOLVE(write);
    RESOLVE(pwrite);
    RESOLVE(pwrite64);
    RESOLVE(fsync);
    RESOLVE(fdatasync);
    RESOLVE(ftruncate);
    RESOLVE(ftruncate64);
    RESOLVE(rename);
    RESOLVE(renameat);
    RESOLVE(renameat2);
    RESOLVE(unlink);
    RESOLVE(unlinkat);
}

__attribute__((constructor)) static void init(void) {
    resolve();
    const char* dir = getenv("CRASH_DIR");
    if (!dir || !*dir || !realpath(dir, g_dir)) return;
    g_dirLen = strlen(g_dir);
    const char* match = getenv("CRASH_MATCH");
    snprintf(g_match, sizeof g_match, "%s", match && *match ? match : "prefs.sqlite");
    const char* at = getenv("CRASH_KILL_AT");
    g_killAt = at ? strtol(at, NULL, 10) : 0;
    const char* when = getenv("CRASH_KILL_WHEN");
    g_killAfter = when && strcmp(when, "after") == 0;
    const char* log = getenv("CRASH_EVENT_LOG");
    if (log && *log) g_logFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    g_ready = 1;
}

static int nameMatches(const char* base) {
    const char* p = g_match;
    while (*p) {
        const char* comma = strchr(p, ',');
        size_t n = comma ? (size_t)(comma - p) : strlen(p);
        if (n > 0 && strncmp(base, p, n) == 0) return 1;
        if (!comma) break;
        p = comma + 1;
    }
    return 0;
}

// An absolute path of a file: counts when it lies directly in the folder with a matching
// name, or is the folder itself (SQLite syncs the folder after creating its journal).
static const char* counted(const char* abs) {
    if (strncmp(abs, g_dir, g_dirLen) != 0) return NULL;
    if (abs[g_dirLen] == 0) return ".";
    if (abs[g_dirLen] != '/') return NULL;
    const char* base = abs + g_dirLen + 1;
    if (strchr(base, '/')) return NULL;
    return nameMatches(base) ? base : NULL;
}

static const char* fdFile(int fd, char* buf, size_t size) {
    if (!g_ready || fd < 0) return NULL;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, buf, size - 1);
    if (n <= 0) return NULL;
    buf[n] = 0;
    return counted(buf);
}

// A path as given to rename or unlink, relative to `dirfd` or the working folder. Only its
// folder is resolved: the file itself may be gone or not there yet.
static const char* pathFile(int dirfd, const char* path, char* buf, size_t size) {
    if (!g_ready || !path) return NULL;
    char folder[PATH_MAX];
    const char* slash = strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    if (path[0] == '/') {
        snprintf(folder, sizeof folder, "%.*s", slash == path ? 1 : (int)(slash - path), path);
    } else {
        char start[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(start, sizeof start)) return NULL;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            ssize_t n = readlink(link, start, sizeof start - 1);
            if (n <= 0) return NULL;
            start[n] = 0;
        }
        if (slash)
            snprintf(folder, sizeof folder, "%s/%.*s", start, (int)(slash - path), path);
        else
            snprintf(folder, sizeof folder, "%s", start);
    }
    char resolved[PATH_MAX];
    if (!realpath(folder, resolved)) return NULL;
    snprintf(buf, size, "%s/%s", resolved, base);
    return counted(buf);
}

static void die(void) { syscall(SYS_kill, getpid(), SIGKILL); }

// Numbers an event; kills before it when that is asked. Returns the event's number.
static long before(const char* op, const char* name) {
    long n = __atomic_add_fetch(&g_events, 1, __ATOMIC_SEQ_CST);
    if (g_logFd >= 0) {
        char line[PATH_MAX + 64];
        int len = snprintf(line, sizeof line, "%ld %s %s\n", n, op, name);
        if (len > 0 && real_write) real_write(g_logFd, line, (size_t)len);
    }
    if (n == g_killAt && !g_killAfter) die();
    return n;
}

static void after(long n) {
    if (n == g_killAt && g_killAfter) die();
}

#define FD_EVENT(op, fd, call)                               \
    do {                                                     \
        char buf_[PATH_MAX];                                 \
        const char* name_ = fdFile((fd), buf_, sizeof buf_); \
        if (!name_) return call;                             \
        long n_ = before((op), name_);                       \
        int saved_;                                          \
        __typeof__(call) r_ = call;                          \
        saved_ = errno;                                      \
        after(n_);                                           \
        errno = saved_;                                      \
        return r_;                                           \
    } while (0)

#define PATH_EVENT(op, dirfd, path, call)                                 \
    do {                                                                  \
        char buf_[PATH_MAX];                                              \
        const char* name_ = pathFile((dirfd), (path), buf_, sizeof buf_); \
        if (!name_) return call;                                          \
        long n_ = before((op), name_);                                    \
        int saved_;                                                       \
        __typeof__(call) r_ = call;                                       \
        saved_ = errno;                                                   \
        after(n_);                                                        \
        errno = saved_;                                                   \
        return r_;                                                        \
    } while (0)

#define ENSURE(name) \
    if (!real_##name) resolve()

ssize_t write(int fd, const void* data, size_t size) {
    ENSURE(write);
    FD_EVENT("write", fd, real_write(fd, data, size));
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    ENSURE(pwrite);
    FD_EVENT("pwrite", fd, real_pwrite(fd, data, size, at));
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    ENSURE(pwrite64);
    FD_EVENT("pwrite64", fd, real_pwrite64(fd, data, size, at));
}

int fsync(int fd) {
    ENSURE(fsync);
    FD_EVENT("fsync", fd, real_fsync(fd));
}

int fdatasync(int fd) {
    ENSURE(fdatasync);
    FD_EVENT("fdatasync", fd, real_fdatasync(fd));
}

int ftruncate(int fd, off_t size) {
    ENSURE(ftruncate);
    FD_EVENT("ftruncate", fd, real_ftruncate(fd, size));
}

int ftruncate64(int fd, off64_t size) {
    ENSURE(ftruncate64);
    FD_EVENT("ftruncate64", fd, real_ftruncate64(fd, size));
}

int rename(const char* from, const char* to) {
    ENSURE(rename);
    char other[PATH_MAX];
    if (!pathFile(AT_FDCWD, from, other, sizeof other))
        PATH_EVENT("rename", AT_FDCWD, to, real_rename(from, to));
    PATH_EVENT("rename", AT_FDCWD, from, real_rename(from, to));
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    ENSURE(renameat);
    char other[PATH_MAX];
    if (!pathFile(fromDir, from, other, sizeof other))
        PATH_EVENT("renameat", toDir, to, real_renameat(fromDir, from, toDir, to));
    PATH_EVENT("renameat", fromDir, from, real_renameat(fromDir, from, toDir, to));
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    ENSURE(renameat2);
    char other[PATH_MAX];
    if (!pathFile(fromDir, from, other, sizeof other))
        PATH_EVENT("renameat2", toDir, to, real_renameat2(fromDir, from, toDir, to, flags));
    PATH_EVENT("renameat2", fromDir, from, real_renameat2(fromDir, from, toDir, to, flags));
}

int unlink(const char* path) {
    ENSURE(unlink);
    PATH_EVENT("unlink", AT_FDCWD, path, real_unlink(path));
}

int unlinkat(int dirfd, const char* path, int flags) {
    ENSURE(unlinkat);
    PATH_EVENT("unlinkat", dirfd, path, real_unlinkat(dirfd, path, flags));
}
