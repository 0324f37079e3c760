/* The least a client can do for one reading: connect, send the program's
 * request, read the answer to its end and append its byte count to a file.
 * The yardstick of the whole-run benchmark.
 *
 * usage: reference_client HOST-ADDRESS PORT OUTPUT-FILE */

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s HOST-ADDRESS PORT OUTPUT-FILE\n", argv[0]);
    return 2;
  }
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)atoi(argv[2]));
  if (inet_pton(AF_INET, argv[1], &address.sin_addr) != 1) return 2;

  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0 ||
      connect(sock, (struct sockaddr*)&address, sizeof address) != 0) {
    perror("connect");
    return 1;
  }
  char request[256];
  const int length = snprintf(request, sizeof request,
                              "GET /v1/current_conditions HTTP/1.1\r\n"
                              "Host: %s:%s\r\nConnection: close\r\n\r\n",
                              argv[1], argv[2]);
  if (send(sock, request, (size_t)length, 0) != length) {
    perror("send");
    return 1;
  }
  char buffer[16384];
  long total = 0;
  for (;;) {
    const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
    if (n < 0) {
      perror("recv");
      return 1;
    }
    if (n == 0) break;
    total += n;
  }
  close(sock);

  FILE* out = fopen(argv[3], "a");
  if (out == NULL || fprintf(out, "%ld\r\n", total) < 0 || fclose(out) != 0) {
    perror(argv[3]);
    return 1;
  }
  return 0;
}
