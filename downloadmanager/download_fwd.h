#pragma once

// The download layer's classes, for headers that only pass them on.
namespace ZolvaInstaller::Core::DownloadManager {
class IDownloadManager;
class IReplyRequest;
class ReplyJobsDownload;
class ReplyRequestFile;
} // namespace ZolvaInstaller::Core::DownloadManager
