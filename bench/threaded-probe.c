/* threaded-probe DIR THREADS: the least a sweep on threads can do per image
 * (openat, fstat, read of 64 bytes, close), with the images shared out among
 * THREADS threads and no report. It prices what a tracer such as strace
 * costs on every system call, which no sweep can do without. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** paths;
static size_t count, capacity;
static atomic_size_t next;

static void walk(const char* dir_path) {
  DIR* dir = opendir(dir_path);
  if (!dir) return;
  for (struct dirent* entry; (entry = readdir(dir));) {
    if (entry->d_name[0] == '.') continue;
    char* path;
    if (asprintf(&path, "%s/%s", dir_path, entry->d_name) < 0) exit(1);
    if (entry->d_type == DT_DIR) {
      walk(path);
    } else if (strstr(entry->d_name, ".trx")) {
      if (count == capacity) {
        capacity = capacity ? capacity * 2 : 1024;
        paths = realloc(paths, capacity * sizeof *paths);
        if (!paths) exit(1);
      }
      paths[count++] = path;
      continue;
    }
    free(path);
  }
  closedir(dir);
}

static void* check(void* unused) {
  (void)unused;
  for (size_t image; (image = atomic_fetch_add(&next, 1)) < count;) {
    int fd = open(paths[image], O_RDONLY);
    struct stat status;
    char header[64];
    if (fd < 0 || fstat(fd, &status) != 0 || read(fd, header, sizeof header) < 0) exit(1);
    close(fd);
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: threaded-probe DIR THREADS\n");
    return 2;
  }
  walk(argv[1]);
  int threads = atoi(argv[2]);
  pthread_t workers[256];
  if (threads < 1 || threads > 256) return 2;
  for (int i = 0; i < threads; ++i) pthread_create(&workers[i], NULL, check, NULL);
  for (int i = 0; i < threads; ++i) pthread_join(workers[i], NULL);
  return 0;
}
