<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[SilentMessageLogFolder|Path[%1]]</source>
        <translation>The log files are in %1</translation>
    </message>
    <message>
        <source>[SilentMessageLogFile|Path[%1]]</source>
        <translation>The installer's log file of this run is '%1'.</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadWaiting|Server[%1]|File[%2]]</source>
        <translation>Waiting for %1 to send %2...</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadRetry|File[%1]|Try[%2]|Tries[%3]|Seconds[%4]]</source>
        <translation>The download of %1 failed: try %2 of %3 in %4 s.</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadStarted|Size[%1]]</source>
        <translation>Downloading %1...</translation>
    </message>
    <message>
        <source>[SilentMessageDownloadProgress|Percent[%1]|Done[%2]|Size[%3]]</source>
        <translation>Downloading: %1% (%2 of %3)</translation>
    </message>
    <message>
        <source>[SilentMessagePayloadDownloaded|File[%1]|Size[%2]]</source>
        <translation>Downloaded %1 (%2)</translation>
    </message>
    <message>
        <source>[InstallerFailedWithError|Reason[%1]]</source>
        <translation>The installer failed: %1</translation>
    </message>
    <message>
        <source>[CommandLineRefused|Reason[%1]]</source>
        <translation>The command line cannot be used: %1</translation>
    </message>
    <message>
        <source>[CommandLineValidationRefused|Reason[%1]]</source>
        <translation>The command line cannot be used: %1</translation>
    </message>
    <message>
        <source>[CommandLineRefusedNoReason]</source>
        <translation>The command line cannot be used. Run the installer with --help to see its options.</translation>
    </message>
    <message>
        <source>[CommandLineRefusedNoDisplay]</source>
        <translation>No display can be used for the installer window. Run the installer with --silent to work without a window.</translation>
    </message>
    <message>
        <source>[CommandLineRefusedWindowNotLoaded|Reason[%1]]</source>
        <translation>%1. The window's code runs from a memory file, which this system may refuse; run the installer with --silent to work without a window.</translation>
    </message>
    <message>
        <source>[CommandLineRefusedInstallerUnverified|Reason[%1]]</source>
        <translation>The installer window cannot be started: %1 The window's display check runs a copy of the installer program, and a program that does not match its signed manifest is never started. Download the installer again.</translation>
    </message>
    <message>
        <source>[DownloadFailedHttpStatus|Host[%1]|Status[%2]]</source>
        <translation>The download from %1 failed: the server answered with HTTP status %2.</translation>
    </message>
    <message>
        <source>[DownloadFailedNoData|Host[%1]|Seconds[%2]]</source>
        <translation>The download from %1 failed: no data arrived for %2 seconds.</translation>
    </message>
    <message>
        <source>[DownloadFailedTooLong|Host[%1]|Bytes[%2]]</source>
        <translation>The download from %1 failed: the file is longer than the %2 bytes expected.</translation>
    </message>
    <message>
        <source>[DownloadFailedTooSlow|Host[%1]|Bytes[%2]|Seconds[%3]]</source>
        <translation>The download from %1 failed: fewer than %2 bytes arrived in %3 seconds.</translation>
    </message>
    <message>
        <source>[DownloadFailedDeadline|Host[%1]|Seconds[%2]]</source>
        <translation>The download from %1 failed: the file was not complete after %2 seconds.</translation>
    </message>
    <message>
        <source>[DownloadFailedNetworkError|Host[%1]|Reason[%2]]</source>
        <translation>The download from %1 failed: %2</translation>
    </message>
    <message>
        <source>[DownloadFailedUnusableAnswer|Host[%1]|Reason[%2]]</source>
        <translation>The download from %1 failed: the server's answer cannot be used: %2.</translation>
    </message>
    <message>
        <source>[DownloadedFileOtherBytes|File[%1]|Address[%2]|Arrived[%3]|Listed[%4]]</source>
        <translation>The file %1 downloaded from %2 is not the one the package lists (%3 bytes arrived, %4 are listed): the server sent other bytes than the package was signed with.</translation>
    </message>
    <message>
        <source>[DownloadedFileOtherBytesNoSize|File[%1]|Address[%2]|Arrived[%3]]</source>
        <translation>The file %1 downloaded from %2 is not the one the package lists (%3 bytes arrived): the server sent other bytes than the package was signed with.</translation>
    </message>
    <message>
        <source>[DownloadFailedRedirectLoop|Host[%1]|Address[%2]|Last[%3]]</source>
        <translation>The download from %1 failed: the address %2 is redirected again and again and the file never comes (a redirect loop; the last redirect led to %3).</translation>
    </message>
    <message>
        <source>[DownloadFailedInsecureRedirect|Host[%1]|Address[%2]|Target[%3]]</source>
        <translation>The download from %1 failed: the address %2 is redirected to %3, an address that is not encrypted; a redirect from https to http is never followed.</translation>
    </message>
    <message>
        <source>[DownloadFailedNoConnection|Host[%1]|Reason[%2]]</source>
        <translation>The server %1 cannot be reached: %2. Check the network connection and the proxy settings.</translation>
    </message>
    <message>
        <source>[DownloadFailedHttpStatusThroughProxy|Host[%1]|Status[%2]|Proxy[%3]]</source>
        <translation>The download from %1 through the proxy %3 failed: the answer was HTTP status %2, from the proxy or from the server.</translation>
    </message>
    <message>
        <source>[DownloadFailedProxyAsksCredentials|Host[%1]|Proxy[%2]]</source>
        <translation>The download from %1 failed: the proxy %2 asks for a user name and password. Give them with --proxy user:password@host:port, or in the proxy variable as http://user:password@host:port.</translation>
    </message>
    <message>
        <source>[DownloadFailedProxyRefusedCredentials|Host[%1]|Proxy[%2]]</source>
        <translation>The download from %1 failed: the proxy %2 did not accept the user name and password given. Check them in --proxy or in the proxy variable.</translation>
    </message>
    <message>
        <source>[DownloadFailedProxy|Host[%1]|Proxy[%2]|Reason[%3]]</source>
        <translation>The download from %1 failed at the proxy %2: %3. Check the proxy settings.</translation>
    </message>
    <message>
        <source>[DownloadFailedNoAnswer|Host[%1]|Seconds[%2]]</source>
        <translation>The server %1 did not answer within %2 seconds. Check the network connection and the proxy settings.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepValidationValueNotAccepted|Name[%1]|Value[%2]|Accepted[%3]]</source>
        <translation>The value '%2' of the option '--%1' is not valid; it takes one of: %3.</translation>
    </message>
    <message>
        <source>[CommandLineErrorStepParsingMissingWord|Name[%1]|Accepted[%2]]</source>
        <translation>The option '%1' needs a value, one of: %2.</translation>
    </message>
    <message>
        <source>[InstallerHelpExitCodes]</source>
        <translation>Exit codes:
  0  done: the action completed, or the listing or this help was printed
  1  failed: the package, the product or a file could not be used, or the action did not complete; the reason and the log folder are printed on the standard error
  2  --action update found no update, or the run was cancelled: by Ctrl-C (SIGINT), SIGTERM or SIGHUP, or in the window by the user
  3  the command line cannot be used (an option or its value is wrong, no product is named, the license agreement is not accepted, the components are not found), or no display can be used for the window
  4  administrator rights are required</translation>
    </message>
    <message>
        <source>[InstallerHelpExamples|Program[%1]]</source>
        <translation>Examples, one for each action:
  %1 --silent --action install --product-id zolva.studio --product-ver 2024.1 --package-path /media/zolva-studio --eula accept --install-dir /opt/zolva-studio --components default:+zolva.studio.samples
  %1 --silent --action modify --product-id zolva.studio --product-ver 2024.1 --components zolva.studio.core:zolva.studio.docs
  %1 --silent --action repair --product-id zolva.studio --product-ver 2024.1
  %1 --silent --action remove --product-id zolva.studio --product-ver 2024.1
  %1 --silent --action update --product-id zolva.studio --product-ver 2024.1
  %1 --silent --action downloadonly --product-id zolva.studio --product-ver 2024.1 --package-path /media/zolva-studio --download-dir /tmp/zolva-packages
An option file holds the same options, one name=value a line without the dashes (silent=, product-id=zolva.studio): --config /path/options.ini</translation>
    </message>
    <message>
        <source>[InstallerHelpLogFolder|Path[%1]]</source>
        <translation>Log files: in a folder below %1 unless --log-dir names one; a run that fails prints the folder it used.</translation>
    </message>
</context>
</TS>
