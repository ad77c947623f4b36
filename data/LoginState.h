#pragma once

#include <QString>

// A property type as the folder its pictures live in on the photo server: "Guest house" is
// written "Guest_house", every other type as stored.
inline QString propertyTypeFolder(const QString &type)
{
    return type == QLatin1String("Guest house") ? QStringLiteral("Guest_house") : type;
}

// Who is logged in. Held by the main window, read and written through a reference by the rest
// of the program.
struct LoginState
{
    QString hid;     // current property id as text; "0" after a failed login
    QString oid;     // order whose extras the editor shows
    QString htype;   // property type as a folder name ("Guest house" -> "Guest_house")
    QString external_ip;
    QString hostname;

    // Gates decided at login and kept for the run.
    bool operatorProperty = false;   // the property is the service operator's
    bool demoProperty = false;       // the demo property (id 0): no uploads, no manager removal

    bool loggedIn = false;   // a login succeeded (there is no logout)
};
