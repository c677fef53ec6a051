#pragma once

// Which ICMP socket this process may open, as the echo uses it: the unprivileged datagram kind
// when net.ipv4.ping_group_range admits the caller, a raw socket otherwise (needs CAP_NET_RAW).
enum class IcmpSocketKind { None, Datagram, Raw };

struct IcmpSocket {
  int fd = -1;
  IcmpSocketKind kind = IcmpSocketKind::None;

  IcmpSocket() = default;
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;
  ~IcmpSocket();
};

// Opens a socket of the best kind allowed for the family; kind None when neither is allowed.
void OpenIcmpSocket(bool v6, IcmpSocket& out);
