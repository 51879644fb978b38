#!/usr/bin/perl
# A timestamp server (RFC 3161 over HTTP) for the signed release's test:
# each POST's query is answered by `openssl ts -reply` with CONFIG, whose
# files are named from the current folder; a request for /refuse gets an
# error instead. The port it listens on (of 127.0.0.1, chosen by the system)
# is written to PORT_FILE once it listens. It ends when killed, or after a
# quarter of an hour in case nobody does.
#
#   timestamp_server.pl PORT_FILE CONFIG
use strict;
use warnings;
use IO::Socket::INET;

my ($port_file, $config) = @ARGV;
die "usage: $0 PORT_FILE CONFIG\n" unless defined $config;
alarm 900;

my $server = IO::Socket::INET->new(
  LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 8, ReuseAddr => 1)
  or die "timestamp server: cannot listen: $!\n";
open(my $port, '>', "$port_file.part") or die "$port_file.part: $!\n";
print $port $server->sockport, "\n";
close $port;
rename "$port_file.part", $port_file or die "$port_file: $!\n";

sub answer {
  my ($client, $status, $type, $body) = @_;
  print $client "HTTP/1.0 $status\r\nContent-Type: $type\r\n",
    "Content-Length: ", length($body), "\r\nConnection: close\r\n\r\n", $body;
}

while (my $client = $server->accept) {
  binmode $client;
  my $request = <$client> // '';
  my $length = 0;
  while (my $line = <$client>) {
    last if $line =~ /^\r?\n\z/;
    $length = $1 if $line =~ /^Content-Length:\s*(\d+)/i;
  }
  my $query = '';
  read($client, $query, $length) if $length;
  if ($request !~ m{^POST /\S* HTTP/} || $request =~ m{^POST /refuse}) {
    answer($client, '500 Refused', 'text/plain', "refused\n");
    close $client;
    next;
  }
  open(my $q, '>:raw', 'query.tsq') or die "query.tsq: $!\n";
  print $q $query;
  close $q;
  my $made = system('openssl', 'ts', '-reply', '-config', $config,
    '-queryfile', 'query.tsq', '-out', 'reply.tsr') == 0;
  my $reply = '';
  if ($made && open(my $r, '<:raw', 'reply.tsr')) {
    local $/;
    $reply = <$r>;
    close $r;
    answer($client, '200 OK', 'application/timestamp-reply', $reply);
  } else {
    answer($client, '500 No reply', 'text/plain', "no reply\n");
  }
  close $client;
}
