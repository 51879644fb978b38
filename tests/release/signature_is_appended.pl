#!/usr/bin/perl
# Whether SIGNED is UNSIGNED with an Authenticode signature added and nothing
# else changed: the same bytes but for the PE checksum and the certificate
# table's entry of the optional header, then zeros to a multiple of eight,
# then the certificate table to the end of the file. UNSIGNED has no table.
#
#   signature_is_appended.pl SIGNED UNSIGNED
use strict;
use warnings;

my ($signed_file, $unsigned_file) = @ARGV;
die "usage: $0 SIGNED UNSIGNED\n" unless defined $unsigned_file;

sub slurp {
  open(my $fh, '<:raw', $_[0]) or die "$_[0]: $!\n";
  local $/;
  return scalar <$fh>;
}
my $signed = slurp($signed_file);
my $unsigned = slurp($unsigned_file);

# Offsets of the checksum and of the certificate table's entry (the fifth of
# the data directories), from the optional header of either file.
sub fields {
  my ($bytes, $name) = @_;
  my $pe = unpack('V', substr($bytes, 0x3c, 4));
  die "$name: not a PE file\n" unless substr($bytes, $pe, 4) eq "PE\0\0";
  my $optional = $pe + 24;
  my $magic = unpack('v', substr($bytes, $optional, 2));
  my $directories = $optional + ($magic == 0x20b ? 112 : 96);
  return ($optional + 64, $directories + 4 * 8);
}
my ($checksum, $entry) = fields($unsigned, $unsigned_file);
my @signed_fields = fields($signed, $signed_file);
die "$signed_file: its headers are not where $unsigned_file has them\n"
  unless $signed_fields[0] == $checksum && $signed_fields[1] == $entry;

my ($old_offset, $old_size) = unpack('VV', substr($unsigned, $entry, 8));
die "$unsigned_file: has a certificate table already\n" if $old_offset || $old_size;

my $length = length $unsigned;
my ($offset, $size) = unpack('VV', substr($signed, $entry, 8));
my $aligned = ($length + 7) & ~7;
die "$signed_file: the table is at $offset, not at $aligned\n" unless $offset == $aligned;
die "$signed_file: the table ends at ", $offset + $size, ", not at the end\n"
  unless $offset + $size == length $signed;
die "$signed_file: other than zeros between the image and the table\n"
  unless substr($signed, $length, $aligned - $length) eq "\0" x ($aligned - $length);

for my $copy (\$signed, \$unsigned) {
  substr($$copy, $checksum, 4) = "\0" x 4;
  substr($$copy, $entry, 8) = "\0" x 8;
}
die "$signed_file: its image differs from $unsigned_file\n"
  unless substr($signed, 0, $length) eq $unsigned;
