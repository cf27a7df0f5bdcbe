// Test support: the packets waiting on one end of a SOCK_SEQPACKET pair. A seam
// for counting write calls: each write(2) to the other end arrives as one packet.
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

// Every packet that can be received from socket now, in order; stops at the first
// recv that gives nothing (the peer closed, or, on a non-blocking socket, nothing
// waits).
inline std::vector<std::string> ReceivePackets(int socket) {
  std::vector<std::string> packets;
  char buffer[4096];
  ssize_t got;
  while ((got = recv(socket, buffer, sizeof buffer, 0)) > 0) {
    packets.emplace_back(buffer, static_cast<size_t>(got));
  }
  return packets;
}
