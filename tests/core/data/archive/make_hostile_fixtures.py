#!/usr/bin/env python3
"""Writes the hostile archives of this folder. Each is named after the fault
it shows; the extraction tests expect every one of them to be refused.

Layout the names assume: the archive is extracted into S/a/b/dest, where S
also holds the folder S/victim (with S/victim/secret) and the file S/a/x.
"""
import gzip
import io
import os
import tarfile

HERE = os.path.dirname(os.path.abspath(__file__))


def member(name, kind=tarfile.REGTYPE, data=b"", link=""):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.mode = 0o755 if kind in (tarfile.DIRTYPE, tarfile.SYMTYPE) else 0o644
    info.mtime = 1700000000
    info.linkname = link
    if kind in (tarfile.CHRTYPE, tarfile.BLKTYPE):
        info.devmajor, info.devminor = 1, 3
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    return info, data


def tar_bytes(members):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        for info, data in members:
            archive.addfile(info, io.BytesIO(data) if data else None)
    return out.getvalue()


def gz(data):
    return gzip.compress(data, mtime=0)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    plain = member("inside.txt", data=b"harmless\n")
    write("entry_with_dotdot.tar.gz", gz(tar_bytes([plain, member("../x", data=b"escaped\n")])))
    write("entry_with_absolute_name.tar.gz",
          gz(tar_bytes([plain, member("/zolva-hostile-absolute-entry", data=b"escaped\n")])))
    write("entry_climbing_out_midway.tar.gz", gz(tar_bytes([plain, member("a/../../x", data=b"escaped\n")])))
    write("file_through_symlink_to_outside.tar.gz", gz(tar_bytes([
        member("link", tarfile.SYMTYPE, link="../../../victim"),
        member("link/file", data=b"escaped\n"),
    ])))
    write("hardlink_to_outside.tar.gz", gz(tar_bytes([plain, member("h", tarfile.LNKTYPE, link="../../x")])))
    write("hardlink_to_absolute_path.tar.gz",
          gz(tar_bytes([plain, member("h", tarfile.LNKTYPE, link="/etc/hostname")])))
    write("hardlink_through_symlink.tar.gz", gz(tar_bytes([
        member("link", tarfile.SYMTYPE, link="../../../victim"),
        member("h", tarfile.LNKTYPE, link="link/secret"),
    ])))
    write("fifo_entry.tar.gz", gz(tar_bytes([plain, member("fifo", tarfile.FIFOTYPE)])))
    write("char_device_entry.tar.gz", gz(tar_bytes([plain, member("null", tarfile.CHRTYPE)])))
    write("block_device_entry.tar.gz", gz(tar_bytes([plain, member("disk", tarfile.BLKTYPE)])))

    # The second member's data stops halfway: the stream ends inside it.
    payload = bytes((i * 7919) % 251 for i in range(64 * 1024))
    whole = tar_bytes([plain, member("payload.bin", data=payload)])
    write("truncated_member_data.tar.gz", gz(whole[: 512 * 3 + len(payload) // 2]))

    # The second header's checksum is wrong.
    damaged = bytearray(tar_bytes([plain, member("second.txt", data=b"second\n")]))
    damaged[1024 + 148:1024 + 156] = b"0000000\0"
    write("damaged_second_header.tar.gz", gz(bytes(damaged)))

    write("not_an_archive.txt", b"This is a plain text file, not an archive.\n")


if __name__ == "__main__":
    main()
