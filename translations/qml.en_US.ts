<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Texts</name>
    <message>
        <source>Action_Confirmation_Header</source>
        <translation>Are you sure you want to %1?</translation>
    </message>
    <message>
        <source>Action_Downloaded</source>
        <translation>downloaded</translation>
    </message>
    <message>
        <source>Action_Installed</source>
        <translation>installed</translation>
    </message>
    <message>
        <source>Action_Modified</source>
        <translation>modified</translation>
    </message>
    <message>
        <source>Action_Removed</source>
        <translation>removed</translation>
    </message>
    <message>
        <source>Action_Repaired</source>
        <translation>repaired</translation>
    </message>
    <message>
        <source>Add_Remove_Components</source>
        <translation>Add or remove components</translation>
    </message>
    <message>
        <source>Bytes_Per_Second|Reason[%1]</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>Cancel_After_Last_Change</source>
        <translation>The cancel came after the last change: nothing was left to stop, so the action was completed.</translation>
    </message>
    <message>
        <source>Cancel_And_Revert</source>
        <translation>Cancel and revert</translation>
    </message>
    <message>
        <source>Cancel_Button</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Cancel_Confirmation_Details</source>
        <translation>The changes made so far will be rolled back.</translation>
    </message>
    <message>
        <source>Cancel_Confirmation_Header</source>
        <translation>Are you sure you want to cancel the installation?</translation>
    </message>
    <message>
        <source>Cancel_Download_Confirmation_Details</source>
        <translation>The download stops: the files downloaded so far stay in the download folder, but the offline package is not complete.</translation>
    </message>
    <message>
        <source>Cancel_Download_Confirmation_Header</source>
        <translation>Are you sure you want to cancel the download?</translation>
    </message>
    <message>
        <source>Cancel_Exit</source>
        <translation>No, take me back</translation>
    </message>
    <message>
        <source>Cancel_Modification_Confirmation_Details</source>
        <translation>The step in progress is finished first: the components this run added are removed again, those it removed stay removed.</translation>
    </message>
    <message>
        <source>Cancel_Modification_Confirmation_Header</source>
        <translation>Are you sure you want to cancel the modification?</translation>
    </message>
    <message>
        <source>Cancel_Removal_Confirmation_Details</source>
        <translation>The step in progress is finished first, then the removal stops: what it removed stays removed.</translation>
    </message>
    <message>
        <source>Cancel_Removal_Confirmation_Header</source>
        <translation>Are you sure you want to cancel the removal?</translation>
    </message>
    <message>
        <source>Cancel_Repair_Confirmation_Details</source>
        <translation>The step in progress is finished first, then the repair stops: the product stays installed.</translation>
    </message>
    <message>
        <source>Cancel_Repair_Confirmation_Header</source>
        <translation>Are you sure you want to cancel the repair?</translation>
    </message>
    <message>
        <source>Cancelling_Download</source>
        <translation>Stopping the download...</translation>
    </message>
    <message>
        <source>Cancelling_Installation</source>
        <translation>Cancelling the installation...</translation>
    </message>
    <message>
        <source>Cancelling_Modification</source>
        <translation>Cancelling the modification...</translation>
    </message>
    <message>
        <source>Cancelling_Removal</source>
        <translation>Stopping the removal...</translation>
    </message>
    <message>
        <source>Cancelling_Repair</source>
        <translation>Stopping the repair...</translation>
    </message>
    <message>
        <source>Cannot_Open_Link</source>
        <translation>The link cannot be opened</translation>
    </message>
    <message>
        <source>Cannot_SetTarget_Location|Reason[%1]</source>
        <translation>Cannot set requested target location: %1</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Checking_For_Updates</source>
        <translation>Checking for updates...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Close_Relaunch_Installer</source>
        <translation>Close and relaunch the installer.</translation>
    </message>
    <message>
        <source>Collapse_All</source>
        <translation>Collapse all</translation>
    </message>
    <message>
        <source>Configure_Installation</source>
        <translation>Choose the components and the installation location</translation>
    </message>
    <message>
        <source>Confirm_Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Continue_Button</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Continue_Downloading</source>
        <translation>Continue downloading</translation>
    </message>
    <message>
        <source>Continue_Installation</source>
        <translation>Continue installation</translation>
    </message>
    <message>
        <source>Continue_Modification</source>
        <translation>Continue modification</translation>
    </message>
    <message>
        <source>Continue_Removal</source>
        <translation>Continue removal</translation>
    </message>
    <message>
        <source>Continue_Repair</source>
        <translation>Continue repair</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Copy_Path</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>Create_Customized_Offline_Package</source>
        <translation>Create a customized offline package</translation>
    </message>
    <message>
        <source>Create_Offline_Package</source>
        <translation>Create an offline package</translation>
    </message>
    <message>
        <source>Critical_Prerequisites</source>
        <translation>The installation cannot continue until these issues are resolved:</translation>
    </message>
    <message>
        <source>Custom_Installation</source>
        <translation>Custom Installation</translation>
    </message>
    <message>
        <source>Customize_Button</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Default_Taskbar_Name</source>
        <translation>ZolvaⓇ Software Installer</translation>
    </message>
    <message>
        <source>Developer_Forums</source>
        <translation>Developer Forums</translation>
    </message>
    <message>
        <source>Directory_CannotBe_Created</source>
        <translation>The folder cannot be created</translation>
    </message>
    <message>
        <source>Directory_Locked</source>
        <translation>The folder is locked by installed products</translation>
    </message>
    <message>
        <source>Directory_Occupied</source>
        <translation>The folder belongs to another installation</translation>
    </message>
    <message>
        <source>Directory_Holds_Files|Reason[%1]</source>
        <translation>The folder already holds files (%1); choose a new or an empty folder</translation>
    </message>
    <message>
        <source>Directory_Reserved</source>
        <translation>The root folder, the home folder itself and the folders of the installer and of its package cannot hold an installation; choose a folder of its own</translation>
    </message>
    <message>
        <source>Download_Cancelled_Details</source>
        <translation>The files downloaded so far stay in the download folder, but the offline package is not complete. Download it again to complete it.</translation>
    </message>
    <message>
        <source>Earlier_Runs_Finished</source>
        <translation>What earlier runs left unfinished</translation>
    </message>
    <message>
        <source>Installation_Cancelled_Details</source>
        <translation>What this run installed was removed again: nothing of the product remains installed.</translation>
    </message>
    <message>
        <source>Modification_Cancelled_Details</source>
        <translation>The components this run added are removed again, those it removed stay removed; the product stays installed.</translation>
    </message>
    <message>
        <source>Relative_Path</source>
        <translation>Give an absolute path, one that starts with /</translation>
    </message>
    <message>
        <source>Disabled_Component_Header</source>
        <translation>This component cannot be installed due to %1</translation>
    </message>
    <message>
        <source>Documents_Extension|Reason[%1]</source>
        <translation>Documents (*.%1)</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Download_Cancelled</source>
        <translation>The download was cancelled</translation>
    </message>
    <message>
        <source>Download_In_Progress</source>
        <translation>Download in progress</translation>
    </message>
    <message>
        <source>Download_Location</source>
        <translation>Download location</translation>
    </message>
    <message>
        <source>Download_Only</source>
        <translation>Download only</translation>
    </message>
    <message>
        <source>Download_Package</source>
        <translation>Download package</translation>
    </message>
    <message>
        <source>Download_Size</source>
        <translation>Download size</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>Downloading_Product_Update</source>
        <translation>Downloading the product update</translation>
    </message>
    <message>
        <source>Eclipse_IDE</source>
        <translation>Eclipse* IDE</translation>
    </message>
    <message>
        <source>Eclipse_IDE_Path</source>
        <translation>Eclipse IDE path</translation>
    </message>
    <message>
        <source>Eclipse_Integration_Description</source>
        <translation>Supported versions of Eclipse: %1To integrate with an Eclipse IDE, please provide the path to its location</translation>
    </message>
    <message>
        <source>Eclipse_Integration_Title</source>
        <translation>Integrate with Eclipse</translation>
    </message>
    <message>
        <source>End_User_License_Agreement</source>
        <translation>End User License Agreement</translation>
    </message>
    <message>
        <source>Proxy_Port_Out_Of_Range</source>
        <translation>The port must be a number from 1 to 65535.</translation>
    </message>
    <message>
        <source>License_Text_Unreadable</source>
        <translation>The license text of this product cannot be read, so the license cannot be accepted. Download the installer again.</translation>
    </message>
    <message>
        <source>Exit_Confirmation_Details</source>
        <translation>What you have chosen so far will be lost.</translation>
    </message>
    <message>
        <source>Exit_Confirmation_Header</source>
        <translation>Are you sure you want to quit the installer?</translation>
    </message>
    <message>
        <source>Expand_All</source>
        <translation>Expand all</translation>
    </message>
    <message>
        <source>FAQs</source>
        <translation>FAQs</translation>
    </message>
    <message>
        <source>FailedTo_DownloadFile</source>
        <translation>A file could not be downloaded</translation>
    </message>
    <message>
        <source>Download_Retry_Waiting|Reason[%1]|Reason[%2]|Reason[%3]|Reason[%4]</source>
        <translation>%1 could not be downloaded. Try %2 of %3 begins in %4 s.</translation>
    </message>
    <message>
        <source>Download_Retry_Running|Reason[%1]|Reason[%2]|Reason[%3]</source>
        <translation>Downloading %1 again: try %2 of %3.</translation>
    </message>
    <message>
        <source>Proxy_Retry_Failed|Reason[%1]</source>
        <translation>The connection failed again with these settings: %1</translation>
    </message>
    <message>
        <source>Proxy_Retry_Advice</source>
        <translation>Check the proxy address, port, user name and password, or choose another setting, then retry. If you do not know which proxy your network needs, ask its administrator.</translation>
    </message>
    <message>
        <source>Finish_Button</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>For_Help_See</source>
        <translation>For help, see:</translation>
    </message>
    <message>
        <source>Get_Started</source>
        <translation>Get Started</translation>
    </message>
    <message>
        <source>Get_Started_Guide</source>
        <translation>Get Started</translation>
    </message>
    <message>
        <source>Go_To_Installed_Products</source>
        <translation>Go to installed products</translation>
    </message>
    <message>
        <source>HTTP_Proxy</source>
        <translation>HTTP proxy</translation>
    </message>
    <message>
        <source>IDE_Selection_Dialog_Title</source>
        <translation>Select the IDE folder</translation>
    </message>
    <message>
        <source>I_Accept_Terms</source>
        <translation>I accept the terms of the</translation>
    </message>
    <message>
        <source>I_Consent</source>
        <translation>I consent to the collection of my information</translation>
    </message>
    <message>
        <source>I_Do_Not_Consent</source>
        <translation>I do NOT consent to the collection of my information</translation>
    </message>
    <message>
        <source>Included_Dependencies</source>
        <translation>Included dependencies</translation>
    </message>
    <message>
        <source>Incomplete_Installation</source>
        <translation>Incomplete installation</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>InstallDir_Locked_Tooltip</source>
        <translation>The installation location cannot be changed: other products are already installed there</translation>
    </message>
    <message>
        <source>Install_Everything_With_Commonly</source>
        <translation>Install everything with the commonly used settings</translation>
    </message>
    <message>
        <source>Installation_Cancelled</source>
        <translation>The installation was cancelled</translation>
    </message>
    <message>
        <source>Installation_Guide</source>
        <translation>Installation Guide</translation>
    </message>
    <message>
        <source>Installation_In_Progress</source>
        <translation>Installation in progress</translation>
    </message>
    <message>
        <source>Installation_Location</source>
        <translation>Installation location</translation>
    </message>
    <message>
        <source>Installation_Size</source>
        <translation>Installation size</translation>
    </message>
    <message>
        <source>Installed</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>Installed_Products</source>
        <translation>Installed Products</translation>
    </message>
    <message>
        <source>Installed_Products_Instance</source>
        <translation>Installed Products - %1 instance</translation>
    </message>
    <message>
        <source>Installer_Version|Reason[%1]</source>
        <translation> v.%1</translation>
    </message>
    <message>
        <source>Installer_Will_Restart</source>
        <translation>The installer will restart to complete the update.</translation>
    </message>
    <message>
        <source>Insufficient_Permissions</source>
        <translation>You do not have permission to write to this folder</translation>
    </message>
    <message>
        <source>Integrate_IDE</source>
        <translation>Integrate IDE</translation>
    </message>
    <message>
        <source>Integrate_With_IDE</source>
        <translation>Can integrate with</translation>
    </message>
    <message>
        <source>Internal_Error</source>
        <translation>Internal error</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>License_Agreement</source>
        <translation>License Agreement</translation>
    </message>
    <message>
        <source>Microsoft_Visual_Studio</source>
        <translation>Microsoft Visual Studio*</translation>
    </message>
    <message>
        <source>Modification_Added_Component|Name[%1]</source>
        <translation>%1 (added)</translation>
    </message>
    <message>
        <source>Modification_Cancelled</source>
        <translation>The modification was cancelled</translation>
    </message>
    <message>
        <source>Modification_In_Progress</source>
        <translation>Modification in progress</translation>
    </message>
    <message>
        <source>Modification_Removed_Component|Name[%1]</source>
        <translation>%1 (removed)</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>More_Actions</source>
        <translation>More actions</translation>
    </message>
    <message>
        <source>New_Product</source>
        <translation>New</translation>
    </message>
    <message>
        <source>NoIntegration_Components_Selected</source>
        <translation>None of the selected components can be integrated with an IDE.</translation>
    </message>
    <message>
        <source>NoIntegration_VSIDE_Found</source>
        <translation>There is no IDE installed, so the product cannot be integrated. If you aim at better experience please install Microsoft Visual Studio%1. Otherwise ignore this message and continue the installation.</translation>
    </message>
    <message>
        <source>No_Products_Installed</source>
        <translation>No products are installed</translation>
    </message>
    <message>
        <source>No_Proxy</source>
        <translation>No proxy</translation>
    </message>
    <message>
        <source>Not_Found_On_Machine</source>
        <translation>Not found on this machine</translation>
    </message>
    <message>
        <source>NothingTo_Install</source>
        <translation>There is nothing to install</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Open_File_Button</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Open_Get_Started_Guide</source>
        <translation>Open the Get Started guide</translation>
    </message>
    <message>
        <source>Optional_Dependencies</source>
        <translation>Optional dependencies</translation>
    </message>
    <message>
        <source>Other_Brands</source>
        <translation>*Other names and brands are the property of their respective owners</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Port_Proxy</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Portion_Format|Reason[%1]|Reason[%2]</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>Prerequisites_Check</source>
        <translation>Prerequisites check</translation>
    </message>
    <message>
        <source>Print_Button</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Product_Display_Format_Instance|Reason[%1]|Reason[%2]|Reason[%3]</source>
        <translation>%1, v. %2 - %3 instance</translation>
    </message>
    <message>
        <source>Product_Display_Format|Reason[%1]|Reason[%2]</source>
        <translation>%1, v. %2</translation>
    </message>
    <message>
        <source>Proxy_Suggestion</source>
        <translation>Check your network connection or set up a proxy, then retry.</translation>
    </message>
    <message>
        <source>Proxy_Warning</source>
        <translation>The installer cannot connect to the internet.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Recommended_Components</source>
        <translation>This tool works well with other tool(s) in your download package:&lt;br&gt;&lt;b&gt;%1&lt;/b&gt;&lt;br&gt;We recommend that you keep this tool to optimize your software experience.</translation>
    </message>
    <message>
        <source>Recommended_Installation</source>
        <translation>Recommended Installation</translation>
    </message>
    <message>
        <source>Removal_Cancelled</source>
        <translation>The removal was cancelled</translation>
    </message>
    <message>
        <source>Removal_Cancelled_Details</source>
        <translation>What it removed stays removed; the rest of the product may still be in place. Remove the product again to finish the removal.</translation>
    </message>
    <message>
        <source>Removal_In_Progress</source>
        <translation>Removal in progress</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Remove_This_Product</source>
        <translation>remove this product</translation>
    </message>
    <message>
        <source>Removing_Components</source>
        <translation>Removing components</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>Repair_Cancelled</source>
        <translation>The repair was cancelled</translation>
    </message>
    <message>
        <source>Repair_Cancelled_Details</source>
        <translation>The product stays installed. Repair it again to finish the repair.</translation>
    </message>
    <message>
        <source>Repair_In_Progress</source>
        <translation>Repair in progress</translation>
    </message>
    <message>
        <source>Repair_This_Product</source>
        <translation>repair this product</translation>
    </message>
    <message>
        <source>Required_Components</source>
        <translation>This tool is required for other tool(s) in your download package:&lt;br&gt;&lt;b&gt;%1&lt;/b&gt;&lt;br&gt;Removing this tool will also remove its dependent tool(s).</translation>
    </message>
    <message>
        <source>Required_Space</source>
        <translation>Required space</translation>
    </message>
    <message>
        <source>Requires_Authentification</source>
        <translation>Requires Authentification</translation>
    </message>
    <message>
        <source>RestrictedSymbols_InPath|Reason[%1]</source>
        <translation>The path cannot contain %1</translation>
    </message>
    <message>
        <source>Retry_Button</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>SaveFile_Error</source>
        <translation>The file could not be saved</translation>
    </message>
    <message>
        <source>Save_As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Save_Button</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Save_File_As</source>
        <translation>Save the file as</translation>
    </message>
    <message>
        <source>Select_Components</source>
        <translation>Select Components</translation>
    </message>
    <message>
        <source>Select_IDE</source>
        <translation>Select the IDE to integrate with</translation>
    </message>
    <message>
        <source>Select_Installation_Mode</source>
        <translation>Select the installation mode</translation>
    </message>
    <message>
        <source>Select_Version</source>
        <translation>Select a version</translation>
    </message>
    <message>
        <source>Selected_Component_Properties|Reason[%1]|Reason[%2]</source>
        <translation>%1 | %2</translation>
    </message>
    <message>
        <source>Skip_Eclipse_IDE</source>
        <translation>Skip Eclipse IDE configuration</translation>
    </message>
    <message>
        <source>Skip_Xсode_IDE_Configuration</source>
        <translation>Skip Xсode IDE configuration</translation>
    </message>
    <message>
        <source>Software_Improvement_Program</source>
        <translation>Software Improvement Program</translation>
    </message>
    <message>
        <source>Software_Improvement_Program_Header</source>
        <translation>Zolva® Software Improvement Program</translation>
    </message>
    <message>
        <source>Software_Installer</source>
        <translation>Software Installer</translation>
    </message>
    <message>
        <source>Specify_Download_Directory</source>
        <translation>Specify the download folder</translation>
    </message>
    <message>
        <source>Specify_Filename</source>
        <translation>Specify the file name</translation>
    </message>
    <message>
        <source>Specify_Installation_Directory</source>
        <translation>Specify the installation folder</translation>
    </message>
    <message>
        <source>Step_Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Step_Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Step_Repair</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>Step_Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Step_Welcome</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>Stop_Download</source>
        <translation>Stop the download</translation>
    </message>
    <message>
        <source>Stop_Removal</source>
        <translation>Stop the removal</translation>
    </message>
    <message>
        <source>Stop_Repair</source>
        <translation>Stop the repair</translation>
    </message>
    <message>
        <source>Run_Waits_On_Stopped_Program|Program[%1]|Process[%2]</source>
        <translation>The run waits: the program '%1' (process %2) is stopped and the run goes on once it is continued (kill -CONT %2).</translation>
    </message>
    <message>
        <source>Stopped_By_Signal</source>
        <translation>The installer was asked to stop by a signal (from the terminal or the system): it closes once the run has stopped. A second signal stops it at once, and what was done until then stays.</translation>
    </message>
    <message>
        <source>Success_WithErrors_Text</source>
        <translation>However, some errors occured in the process. Please view log file for more information.</translation>
    </message>
    <message>
        <source>Successful_Action</source>
        <translation>The following tools have been %1 successfully:</translation>
    </message>
    <message>
        <source>Successful_Download</source>
        <translation>Download complete</translation>
    </message>
    <message>
        <source>Successful_Install</source>
        <translation>Installation complete</translation>
    </message>
    <message>
        <source>Successful_Modify</source>
        <translation>Modification complete</translation>
    </message>
    <message>
        <source>Successful_Remove</source>
        <translation>Removal complete</translation>
    </message>
    <message>
        <source>Successful_Repair</source>
        <translation>Repair complete</translation>
    </message>
    <message>
        <source>Successful_Update</source>
        <translation>Update downloaded</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>Summary_Component|Reason[%1]|Reason[%2]</source>
        <translation>• %1 (%2)</translation>
    </message>
    <message>
        <source>Thank_You</source>
        <translation>Thank You for Using Zolva® Software Products</translation>
    </message>
    <message>
        <source>This_Action_Cannot_Reversed</source>
        <translation>This action cannot be reversed.</translation>
    </message>
    <message>
        <source>Unable_Complete_Download</source>
        <translation>Unable to complete the download</translation>
    </message>
    <message>
        <source>Unable_Complete_Installation</source>
        <translation>Unable to complete the installation</translation>
    </message>
    <message>
        <source>Unable_Complete_Modification</source>
        <translation>Unable to complete the modification</translation>
    </message>
    <message>
        <source>Unable_Complete_Removal</source>
        <translation>Unable to complete the removal</translation>
    </message>
    <message>
        <source>Unable_Complete_Repair</source>
        <translation>Unable to complete the repair</translation>
    </message>
    <message>
        <source>Unable_Complete_Update</source>
        <translation>Unable to complete the update</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>Unselected_Component_Properties|Reason[%1]</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>Update_Available</source>
        <translation>Update available</translation>
    </message>
    <message>
        <source>Update_Link_Message</source>
        <translation>The latest version of this product is available. Please go &lt;a href="https://www.zolva.example/downloads"&gt;here&lt;/a&gt; to download it.</translation>
    </message>
    <message>
        <source>Upgrade_Message</source>
        <translation>&lt;b&gt;This software will be upgraded to the latest version.&lt;/b&gt;&lt;br&gt;Versions on this machine:%1</translation>
    </message>
    <message>
        <source>Use_Custom_Proxy</source>
        <translation>Use a custom proxy</translation>
    </message>
    <message>
        <source>Use_Embedded_Eclipse</source>
        <translation>Use the embedded Eclipse</translation>
    </message>
    <message>
        <source>Use_Embedded_Eclipse_Description</source>
        <translation>Install and integrate with the Eclipse IDE that comes with this product</translation>
    </message>
    <message>
        <source>Use_System_Proxy</source>
        <translation>Use the system proxy</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Verification_Completed</source>
        <translation>Verification completed</translation>
    </message>
    <message>
        <source>Verifying_File</source>
        <translation>Checking file integrity: %1...</translation>
    </message>
    <message>
        <source>View_Log_File</source>
        <translation>View log file</translation>
    </message>
    <message>
        <source>VisualStudio_Integration_Description</source>
        <translation>Select the versions of Microsoft Visual Studio to integrate with</translation>
    </message>
    <message>
        <source>Warnings_Header</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>What_Included</source>
        <translation>What's included</translation>
    </message>
    <message>
        <source>Will_Be_Uninstalled</source>
        <translation>Will be uninstalled</translation>
    </message>
    <message>
        <source>Will_Be_Upgraded</source>
        <translation>Will be upgraded</translation>
    </message>
    <message>
        <source>XCode_IDE_Path</source>
        <translation>Xcode IDE path</translation>
    </message>
    <message>
        <source>Xcode</source>
        <translation>Xcode*</translation>
    </message>
    <message>
        <source>Xcode_Integration_Description</source>
        <translation>Supported versions of Xсode IDE: %1 To integrate with Xсode, provide the path to its installed location</translation>
    </message>
    <message>
        <source>Xcode_Integration_Title</source>
        <translation>Integrate with Xcode</translation>
    </message>
    <message>
        <source>Xcode_Skip_Integration_Description</source>
        <translation>Note: Choosing this option will disable integration with Xсode IDE and make some features unavailable.</translation>
    </message>
</context>
<context>
    <name>ProgressOverview</name>
    <message>
        <source>UnknownMode</source>
        <translation>UnknownMode</translation>
    </message>
</context>
</TS>
