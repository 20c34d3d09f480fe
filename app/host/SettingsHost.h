// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

struct CQuendrixSettings;
struct CSocialSettings;

// The settings the main window loads and saves, as the pages and windows
// that show or change them reach them. Window thread.
class CSettingsHost {
public:
    virtual CQuendrixSettings& Settings() = 0;
    virtual CSocialSettings& SocialSettings() = 0;
    // A switch of the Configuration page changed (reconnect, tray icon,
    // refusing ignored nicks' uploads).
    virtual void SocialSettingsChanged() = 0;
    // Copies the process-wide settings into the session and the transfer
    // code; run on every change of the Configuration page.
    virtual void ApplyProcessSettings() = 0;
    // A setting changed: every setting is written to the profile now, so
    // that a kill right afterwards loses nothing (window thread).
    virtual void SettingsChanged() = 0;

    virtual ~CSettingsHost() = default;
};
