/*
 * A stand-in for the ALSA sequencer, loaded with LD_PRELOAD in place of libasound's sequencer
 * functions: exactly those that wine's ALSA driver (winealsa.so) calls. It presents a fixed list of
 * MIDI output ports and writes every event sent to them to a log file, so that a Windows program
 * under wine can be checked byte for byte without a sound card or a sequencer. It also stands in
 * under Chromium's Web MIDI, which calls a few more of them: its ports then show as user clients
 * (kernel clients would need a sound card's data), and a client that closes is announced to the
 * clients that subscribed to the system's announce port, as the sequencer does.
 *
 * Environment:
 *   SEQSTUB_PORTS   the ports, in order: "client:port" entries separated by "|". Each entry is a
 *                   client of its own (numbers 128, 129, ...) with one port, number 0, so that wine
 *                   lists them in this order.
 *   SEQSTUB_LOG     the log file, appended to. One line per event that reaches a port:
 *                     "<entry index>\t<client>:<port>\t<bytes in hex, space-separated>"
 *                   and lines starting with "#" for the calls that open, connect and close.
 *   SEQSTUB_USER_CLIENTS  when set, the entries' clients are user clients (Chromium lists only
 *                   those without a card); otherwise kernel clients, as wine expects them.
 *   SEQSTUB_CONTROL a file that the stand-in reads every 20 ms: the indexes of the entries that
 *                   are unplugged now, separated by blanks. An unplugged entry is not listed and
 *                   takes no events; its leaving and its coming back are announced.
 *   SEQSTUB_REFUSE  an entry ("client:port") that cannot be reached: subscribing to it fails, and
 *                   so does making the sending port that wine makes for it before it subscribes
 *                   (wine's own name for it: "WINE ALSA Output" for its device 0, "WINE ALSA
 *                   Output #k" for device k), which is what makes wine's open fail.
 *
 * Built by the host's C compiler (the library is loaded into wine's Linux side), with ALSA's
 * headers for the event layout and without linking libasound.
 */
#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

enum {
    MaxPorts = 32,
    MaxOwnPorts = 64,
    MaxConnections = 64,
    NameSize = 64,
    FirstClient = 128,
    MaxQueued = 64,
    MaxOpen = 16
};

struct entry {
    char client[NameSize];
    char port[NameSize];
};

struct connection {
    int own_port;
    int client;
    int port;
};

struct _snd_seq {
    int client;
    char name[NameSize];
    int own_ports[MaxOwnPorts]; /* 1 where a port of ours is made */
    struct connection connections[MaxConnections];
    int connection_count;
    int announce;   /* 1 once subscribed to the system's announce port */
    int wake[2];    /* a pipe: one byte per queued event, for poll() */
    snd_seq_event_t queued[MaxQueued];
    int queued_count;
    snd_seq_event_t current; /* the event that snd_seq_event_input handed out last */
};

/* The open clients, for the announcements. */
static struct _snd_seq* open_clients[MaxOpen];

struct _snd_seq_client_info {
    int client;
    char name[NameSize];
};

struct _snd_seq_port_info {
    int client;
    int port; /* -1 before the first of the client's ports */
    snd_seq_addr_t addr;
    char name[NameSize];
    unsigned int capability;
    unsigned int type;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t once = PTHREAD_ONCE_INIT;
static struct entry entries[MaxPorts];
static int entry_count;
static int refused = -1; /* entry index */
static int next_client = FirstClient + MaxPorts;
static int unplugged[MaxPorts]; /* 1 while the entry is unplugged */

static void copy_name(char* to, const char* from, size_t length) {
    if (length >= NameSize)
        length = NameSize - 1;
    memcpy(to, from, length);
    to[length] = '\0';
}

static void read_environment(void) {
    const char* ports = getenv("SEQSTUB_PORTS");
    const char* refuse = getenv("SEQSTUB_REFUSE");
    while (ports && *ports && entry_count < MaxPorts) {
        const char* end = strchr(ports, '|');
        const size_t length = end ? (size_t)(end - ports) : strlen(ports);
        const char* colon = memchr(ports, ':', length);
        struct entry* e = &entries[entry_count];
        if (colon) {
            copy_name(e->client, ports, (size_t)(colon - ports));
            copy_name(e->port, colon + 1, length - (size_t)(colon - ports) - 1);
        } else {
            copy_name(e->client, ports, length);
            copy_name(e->port, ports, length);
        }
        if (refuse) {
            char both[2 * NameSize + 2];
            snprintf(both, sizeof both, "%s:%s", e->client, e->port);
            if (strcmp(both, refuse) == 0)
                refused = entry_count;
        }
        ++entry_count;
        ports = end ? end + 1 : NULL;
    }
}

static void start_control(void);

static void setup(void) {
    pthread_once(&once, read_environment);
    start_control();
}

static void log_line(const char* format, ...) {
    const char* path = getenv("SEQSTUB_LOG");
    if (!path)
        return;
    FILE* file = fopen(path, "a");
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fclose(file);
}

/* The entry at a sequencer address, or -1. */
static int entry_at(int client, int port) {
    const int index = client - FirstClient;
    return port == 0 && index >= 0 && index < entry_count && !unplugged[index] ? index : -1;
}

EXPORT int snd_seq_open(snd_seq_t** handle, const char* name, int streams, int mode) {
    (void)name;
    (void)streams;
    (void)mode;
    setup();
    snd_seq_t* seq = calloc(1, sizeof *seq);
    if (!seq)
        return -ENOMEM;
    if (pipe2(seq->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        free(seq);
        return -errno;
    }
    pthread_mutex_lock(&lock);
    seq->client = next_client++;
    for (int i = 0; i < MaxOpen; ++i)
        if (!open_clients[i]) {
            open_clients[i] = seq;
            break;
        }
    pthread_mutex_unlock(&lock);
    log_line("# open %d\n", seq->client);
    *handle = seq;
    return 0;
}

/* Queues an event for a client that reads its input; the lock is held. */
static void queue_event(struct _snd_seq* to, const snd_seq_event_t* ev) {
    if (to->queued_count == MaxQueued)
        return;
    to->queued[to->queued_count++] = *ev;
    const char byte = 1;
    (void)!write(to->wake[1], &byte, 1);
}

/* Announces an entry's port leaving or coming back, with its client; the lock is held. */
static void announce_entry(int index, int plugged) {
    snd_seq_event_t ev;
    memset(&ev, 0, sizeof ev);
    ev.source.client = SND_SEQ_CLIENT_SYSTEM;
    ev.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
    ev.data.addr.client = (unsigned char)(FirstClient + index);
    ev.data.addr.port = 0;
    const int types[2][2] = {{SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_EVENT_CLIENT_EXIT},
                             {SND_SEQ_EVENT_CLIENT_START, SND_SEQ_EVENT_PORT_START}};
    for (int t = 0; t < 2; ++t) {
        ev.type = (snd_seq_event_type_t)types[plugged][t];
        for (int i = 0; i < MaxOpen; ++i)
            if (open_clients[i] && open_clients[i]->announce)
                queue_event(open_clients[i], &ev);
    }
}

static void* watch_control(void* path) {
    for (;;) {
        const struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, NULL);
        int now[MaxPorts] = {0};
        FILE* file = fopen((const char*)path, "r");
        int index;
        while (file && fscanf(file, "%d", &index) == 1)
            if (index >= 0 && index < MaxPorts)
                now[index] = 1;
        if (file)
            fclose(file);
        pthread_mutex_lock(&lock);
        for (int i = 0; i < entry_count; ++i)
            if (now[i] != unplugged[i]) {
                unplugged[i] = now[i];
                log_line("# %s %d:0\n", now[i] ? "unplug" : "plug in", FirstClient + i);
                announce_entry(i, !now[i]);
            }
        pthread_mutex_unlock(&lock);
    }
    return NULL;
}

static void start_watch(void) {
    const char* path = getenv("SEQSTUB_CONTROL");
    pthread_t thread;
    if (path && pthread_create(&thread, NULL, watch_control, (void*)path) == 0)
        pthread_detach(thread);
}

static pthread_once_t watch_once = PTHREAD_ONCE_INIT;
static void start_control(void) {
    pthread_once(&watch_once, start_watch);
}

EXPORT int snd_seq_close(snd_seq_t* seq) {
    log_line("# close %d\n", seq->client);
    snd_seq_event_t exit_event;
    memset(&exit_event, 0, sizeof exit_event);
    exit_event.type = SND_SEQ_EVENT_CLIENT_EXIT;
    exit_event.source.client = SND_SEQ_CLIENT_SYSTEM;
    exit_event.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
    exit_event.data.addr.client = (unsigned char)seq->client;
    pthread_mutex_lock(&lock);
    for (int i = 0; i < MaxOpen; ++i) {
        if (open_clients[i] == seq)
            open_clients[i] = NULL;
        else if (open_clients[i] && open_clients[i]->announce)
            queue_event(open_clients[i], &exit_event);
    }
    pthread_mutex_unlock(&lock);
    close(seq->wake[0]);
    close(seq->wake[1]);
    free(seq);
    return 0;
}

EXPORT int snd_seq_set_client_name(snd_seq_t* seq, const char* name) {
    copy_name(seq->name, name, strlen(name));
    return 0;
}

/* The entry that wine's sending port of this name is for: device k sends through "WINE ALSA
   Output #k", device 0 through "WINE ALSA Output". */
static int entry_of_sending_port(const char* name) {
    static const char base[] = "WINE ALSA Output";
    if (strncmp(name, base, sizeof base - 1) != 0)
        return -1;
    if (name[sizeof base - 1] == '\0')
        return 0;
    if (strncmp(name + sizeof base - 1, " #", 2) == 0)
        return atoi(name + sizeof base + 1);
    return -1;
}

EXPORT int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps,
                                      unsigned int type) {
    (void)caps;
    (void)type;
    setup();
    if (refused >= 0 && entry_of_sending_port(name) == refused) {
        log_line("# refuse port \"%s\"\n", name);
        return -EPERM;
    }
    pthread_mutex_lock(&lock);
    int port = 0;
    while (port < MaxOwnPorts && seq->own_ports[port])
        ++port;
    if (port < MaxOwnPorts)
        seq->own_ports[port] = 1;
    pthread_mutex_unlock(&lock);
    if (port == MaxOwnPorts)
        return -ENOMEM;
    log_line("# create %d:%d \"%s\"\n", seq->client, port, name);
    return port;
}

EXPORT int snd_seq_delete_simple_port(snd_seq_t* seq, int port) {
    if (port < 0 || port >= MaxOwnPorts || !seq->own_ports[port])
        return -ENOENT;
    pthread_mutex_lock(&lock);
    seq->own_ports[port] = 0;
    /* Its subscriptions go with it. */
    int kept = 0;
    for (int i = 0; i < seq->connection_count; ++i)
        if (seq->connections[i].own_port != port)
            seq->connections[kept++] = seq->connections[i];
    seq->connection_count = kept;
    pthread_mutex_unlock(&lock);
    log_line("# delete %d:%d\n", seq->client, port);
    return 0;
}

EXPORT int snd_seq_connect_to(snd_seq_t* seq, int my_port, int dest_client, int dest_port) {
    const int index = entry_at(dest_client, dest_port);
    if (index < 0)
        return -ENOENT;
    if (index == refused) {
        log_line("# refuse connection %d:%d > %d:%d\n", seq->client, my_port, dest_client,
                 dest_port);
        return -EPERM;
    }
    pthread_mutex_lock(&lock);
    int result = -ENOMEM;
    if (seq->connection_count < MaxConnections) {
        seq->connections[seq->connection_count++] =
            (struct connection){my_port, dest_client, dest_port};
        result = 0;
    }
    pthread_mutex_unlock(&lock);
    log_line("# connect %d:%d > %d:%d\n", seq->client, my_port, dest_client, dest_port);
    return result;
}

/* Wine asks for input subscriptions only when a MIDI input is opened; no port here sends. */
EXPORT int snd_seq_connect_from(snd_seq_t* seq, int my_port, int src_client, int src_port) {
    (void)seq;
    (void)my_port;
    (void)src_client;
    (void)src_port;
    return -ENOENT;
}

EXPORT int snd_seq_disconnect_from(snd_seq_t* seq, int my_port, int src_client, int src_port) {
    (void)seq;
    (void)my_port;
    (void)src_client;
    (void)src_port;
    return -ENOENT;
}

/* The MIDI bytes of an event, as a device on the port would receive them; 0 when it has none. */
static size_t event_bytes(const snd_seq_event_t* ev, unsigned char* out, size_t space,
                          const unsigned char** long_bytes) {
    const unsigned char channel = ev->data.note.channel & 0x0F;
    *long_bytes = NULL;
    switch (ev->type) {
    case SND_SEQ_EVENT_SYSEX:
        if ((ev->flags & SND_SEQ_EVENT_LENGTH_MASK) != SND_SEQ_EVENT_LENGTH_VARIABLE)
            return 0;
        *long_bytes = ev->data.ext.ptr;
        return ev->data.ext.len;
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_KEYPRESS:
        if (space < 3)
            return 0;
        out[0] = (unsigned char)((ev->type == SND_SEQ_EVENT_NOTEOFF  ? 0x80
                                  : ev->type == SND_SEQ_EVENT_NOTEON ? 0x90
                                                                     : 0xA0) |
                                 channel);
        out[1] = ev->data.note.note & 0x7F;
        out[2] = ev->data.note.velocity & 0x7F;
        return 3;
    case SND_SEQ_EVENT_CONTROLLER:
        out[0] = (unsigned char)(0xB0 | (ev->data.control.channel & 0x0F));
        out[1] = (unsigned char)(ev->data.control.param & 0x7F);
        out[2] = (unsigned char)(ev->data.control.value & 0x7F);
        return 3;
    case SND_SEQ_EVENT_PGMCHANGE:
    case SND_SEQ_EVENT_CHANPRESS:
        out[0] = (unsigned char)((ev->type == SND_SEQ_EVENT_PGMCHANGE ? 0xC0 : 0xD0) |
                                 (ev->data.control.channel & 0x0F));
        out[1] = (unsigned char)(ev->data.control.value & 0x7F);
        return 2;
    case SND_SEQ_EVENT_PITCHBEND: {
        const int value = ev->data.control.value + 0x2000;
        out[0] = (unsigned char)(0xE0 | (ev->data.control.channel & 0x0F));
        out[1] = (unsigned char)(value & 0x7F);
        out[2] = (unsigned char)((value >> 7) & 0x7F);
        return 3;
    }
    default:
        return 0;
    }
}

static void log_event(int index, const snd_seq_event_t* ev) {
    unsigned char short_bytes[3];
    const unsigned char* long_bytes = NULL;
    const size_t count = event_bytes(ev, short_bytes, sizeof short_bytes, &long_bytes);
    const unsigned char* bytes = long_bytes ? long_bytes : short_bytes;
    if (count == 0) {
        log_line("# event of type %d to %s:%s\n", ev->type, entries[index].client,
                 entries[index].port);
        return;
    }
    char* line = malloc(count * 3 + 1);
    if (!line)
        return;
    size_t used = 0;
    for (size_t i = 0; i < count; ++i)
        used += (size_t)sprintf(line + used, i ? " %02x" : "%02x", bytes[i]);
    log_line("%d\t%s:%s\t%s\n", index, entries[index].client, entries[index].port, line);
    free(line);
}

EXPORT int snd_seq_event_output_direct(snd_seq_t* seq, snd_seq_event_t* ev) {
    int targets[MaxConnections];
    int target_count = 0;
    pthread_mutex_lock(&lock);
    if (ev->dest.client == SND_SEQ_ADDRESS_SUBSCRIBERS) {
        for (int i = 0; i < seq->connection_count; ++i)
            if (seq->connections[i].own_port == ev->source.port)
                targets[target_count++] =
                    entry_at(seq->connections[i].client, seq->connections[i].port);
    } else {
        targets[target_count++] = entry_at(ev->dest.client, ev->dest.port);
    }
    pthread_mutex_unlock(&lock);
    for (int i = 0; i < target_count; ++i)
        if (targets[i] >= 0)
            log_event(targets[i], ev);
    return (int)sizeof *ev;
}

EXPORT int snd_seq_event_input(snd_seq_t* seq, snd_seq_event_t** ev) {
    *ev = NULL;
    pthread_mutex_lock(&lock);
    int left = -EAGAIN;
    if (seq->queued_count > 0) {
        seq->current = seq->queued[0];
        memmove(seq->queued, seq->queued + 1, (size_t)(seq->queued_count - 1) * sizeof *seq->queued);
        --seq->queued_count;
        char byte;
        (void)!read(seq->wake[0], &byte, 1);
        *ev = &seq->current;
        left = seq->queued_count + 1;
    }
    pthread_mutex_unlock(&lock);
    return left;
}

EXPORT int snd_seq_event_input_pending(snd_seq_t* seq, int fetch_sequencer) {
    (void)fetch_sequencer;
    pthread_mutex_lock(&lock);
    const int count = seq->queued_count;
    pthread_mutex_unlock(&lock);
    return count;
}

EXPORT int snd_seq_free_event(snd_seq_event_t* ev) {
    (void)ev;
    return 0;
}

/* Input to wait for: the announcements, for Chromium's clients (wine's read none). */
EXPORT int snd_seq_poll_descriptors_count(snd_seq_t* seq, short events) {
    (void)seq;
    return (events & POLLIN) && getenv("SEQSTUB_USER_CLIENTS") ? 1 : 0;
}

EXPORT int snd_seq_poll_descriptors(snd_seq_t* seq, struct pollfd* pfds, unsigned int space,
                                    short events) {
    if (space < 1 || !(events & POLLIN) || !getenv("SEQSTUB_USER_CLIENTS"))
        return 0;
    pfds[0].fd = seq->wake[0];
    pfds[0].events = POLLIN;
    pfds[0].revents = 0;
    return 1;
}

EXPORT size_t snd_seq_client_info_sizeof(void) {
    return sizeof(snd_seq_client_info_t);
}

EXPORT void snd_seq_client_info_set_client(snd_seq_client_info_t* info, int client) {
    info->client = client;
}

EXPORT int snd_seq_client_info_get_client(const snd_seq_client_info_t* info) {
    return info->client;
}

EXPORT const char* snd_seq_client_info_get_name(snd_seq_client_info_t* info) {
    return info->name;
}

EXPORT snd_seq_client_type_t snd_seq_client_info_get_type(const snd_seq_client_info_t* info) {
    (void)info;
    return getenv("SEQSTUB_USER_CLIENTS") ? SND_SEQ_USER_CLIENT : SND_SEQ_KERNEL_CLIENT;
}

/* The clients are the entries' own, from 128 up; the caller's own client has no ports to list. */
EXPORT int snd_seq_query_next_client(snd_seq_t* seq, snd_seq_client_info_t* info) {
    (void)seq;
    setup();
    int next = info->client < FirstClient ? FirstClient : info->client + 1;
    while (next - FirstClient < entry_count && unplugged[next - FirstClient])
        ++next;
    if (next - FirstClient >= entry_count)
        return -ENOENT;
    info->client = next;
    copy_name(info->name, entries[next - FirstClient].client,
              strlen(entries[next - FirstClient].client));
    return 0;
}

EXPORT size_t snd_seq_port_info_sizeof(void) {
    return sizeof(snd_seq_port_info_t);
}

EXPORT void snd_seq_port_info_set_client(snd_seq_port_info_t* info, int client) {
    info->client = client;
}

EXPORT void snd_seq_port_info_set_port(snd_seq_port_info_t* info, int port) {
    info->port = port;
}

EXPORT const snd_seq_addr_t* snd_seq_port_info_get_addr(const snd_seq_port_info_t* info) {
    return &info->addr;
}

EXPORT int snd_seq_port_info_get_port(const snd_seq_port_info_t* info) {
    return info->port;
}

EXPORT const char* snd_seq_port_info_get_name(const snd_seq_port_info_t* info) {
    return info->name;
}

EXPORT unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t* info) {
    return info->capability;
}

EXPORT unsigned int snd_seq_port_info_get_type(const snd_seq_port_info_t* info) {
    return info->type;
}

/* Each client has one port, number 0: a hardware MIDI port that takes what is written to it. */
EXPORT int snd_seq_query_next_port(snd_seq_t* seq, snd_seq_port_info_t* info) {
    (void)seq;
    const int index = entry_at(info->client, 0);
    if (index < 0 || info->port != -1)
        return -ENOENT;
    info->port = 0;
    info->addr.client = (unsigned char)info->client;
    info->addr.port = 0;
    copy_name(info->name, entries[index].port, strlen(entries[index].port));
    info->capability = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    info->type =
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT;
    return 0;
}

/* What Chromium calls besides: its own client number, the description of one client or port, and
   subscriptions (its sending port to an entry, the announce port to its receiving port). */

EXPORT int snd_seq_client_id(snd_seq_t* seq) {
    return seq->client;
}

EXPORT int snd_seq_get_any_client_info(snd_seq_t* seq, int client, snd_seq_client_info_t* info) {
    setup();
    const int index = entry_at(client, 0);
    if (index >= 0) {
        info->client = client;
        copy_name(info->name, entries[index].client, strlen(entries[index].client));
        return 0;
    }
    if (client == seq->client) {
        info->client = client;
        copy_name(info->name, seq->name, strlen(seq->name));
        return 0;
    }
    return -ENOENT;
}

EXPORT int snd_seq_get_any_port_info(snd_seq_t* seq, int client, int port,
                                     snd_seq_port_info_t* info) {
    info->client = client;
    info->port = -1;
    if (port != 0 || snd_seq_query_next_port(seq, info) != 0)
        return -ENOENT;
    return 0;
}

struct _snd_seq_port_subscribe {
    snd_seq_addr_t sender;
    snd_seq_addr_t dest;
};

EXPORT size_t snd_seq_port_subscribe_sizeof(void) {
    return sizeof(struct _snd_seq_port_subscribe);
}

EXPORT void snd_seq_port_subscribe_set_sender(snd_seq_port_subscribe_t* info,
                                              const snd_seq_addr_t* addr) {
    info->sender = *addr;
}

EXPORT void snd_seq_port_subscribe_set_dest(snd_seq_port_subscribe_t* info,
                                            const snd_seq_addr_t* addr) {
    info->dest = *addr;
}

EXPORT int snd_seq_subscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* sub) {
    if (sub->sender.client == SND_SEQ_CLIENT_SYSTEM &&
        sub->sender.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE) {
        pthread_mutex_lock(&lock);
        seq->announce = 1;
        pthread_mutex_unlock(&lock);
        log_line("# announce to %d:%d\n", sub->dest.client, sub->dest.port);
        return 0;
    }
    if (sub->sender.client == seq->client)
        return snd_seq_connect_to(seq, sub->sender.port, sub->dest.client, sub->dest.port);
    return -ENOENT;
}
