#pragma once

#include "settings/SettingsPageBase.h"

#include <QList>

class FlatButton;
class QLabel;

// Page 2, "Photos": the property's six pictures in 250 x 141 boxes, each with an "Upload..."
// button that scales a picked JPEG and stores it on the photo server by FTP.
class PhotosPage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit PhotosPage(AppContext &ctx, QWidget *parent = nullptr);

    // Showing the page puts the normal arrow pointer back.
    void load() override;
    // "Property photos": fetches the six pictures from the photo server in order and stops at
    // the first that cannot be fetched or read, with a message; boxes filled before it keep
    // their new pictures.
    void loadPictures();
    // Asks for a JPEG file, scales it, uploads it as `fileName` into the property's folder and
    // shows it in `box`. Cancelling the dialog does nothing at all.
    void UploadPropertyPicture(const QString &fileName, QLabel *box);

    // The picture-open dialog's four choices, each showing its own pattern.
    static QString pictureFilter();
    static constexpr int kBoxWidth = 250;
    static constexpr int kBoxHeight = 141;

    QLabel *Image4, *Image5, *Image6, *Image7, *Image8, *Image9;
    FlatButton *cxButton6, *cxButton7, *cxButton8, *cxButton9, *cxButton10, *cxButton11;
    QList<QLabel *> boxes() const { return {Image4, Image5, Image6, Image7, Image8, Image9}; }
    QList<FlatButton *> uploadButtons() const
    {
        return {cxButton6, cxButton7, cxButton8, cxButton9, cxButton10, cxButton11};
    }
};
