#pragma once
// Model files: the native format (.mdo), Quake MDL (.mdl), Quake II MD2 (.md2) and the
// five mesh formats that open a mesh of another 3-D program as a one-frame model. The
// formats live on the editor hub's filer, which picks one by the file's extension and
// hands it a stream; every format works on the hub's current model.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "orvik/foundation/core/FmtFiler.h"
#include "orvik/model/Mdl.h"

namespace plat {
class UserPrompts;
}

namespace orvik {

// What the model formats need of the filer that owns them (the editor hub): the model
// being read or written, its modified flag, and where to report what went wrong with
// skin pictures. The file name being handled is TImpExpFiler::FileName.
class TMDLFiler : public TImpExpFiler {
public:
    virtual TMDL& CurrentModel() = 0;
    virtual void SetModified(bool modified) = 0;
    // None: skin-picture failures are not shown, and a picture of another model is never
    // replaced.
    virtual plat::UserPrompts* Prompts() { return nullptr; }

    // Reading a model also notes the pictures it read beside the model file (below).
    void ImportByFileName(const std::string& fileName) override;
    // Writes the model file, and only once it is in place the pictures that go beside it
    // and the end of the modified mark the format asked for: a save that fails writes
    // nothing and leaves the mark set. A picture file that this model neither read nor
    // wrote with this model file as it is now may belong to another model: it is replaced
    // only when the user says so (Cancel ends the save before anything is written).
    void ExportByFileName(const std::string& fileName) override;

    // A picture a format's export puts beside the model file (a Quake II model's skins).
    struct TSideFile {
        std::string Path;
        std::vector<std::uint8_t> Data;
        std::string Name; // as the failure message names it
    };
    // What the format's export leaves for ExportByFileName: pictures to write, failures
    // found already ('Unable to save skin "%s"' lines) and whether the save ends the mark.
    std::vector<TSideFile> SideFiles;
    std::string SideErrors;
    bool ClearModifiedWhenWritten = false;
    // The pictures a format's import read, with their bytes' digests; they become the
    // model's own once the whole import succeeded.
    std::map<std::string, std::uint64_t> SideFilesRead;

    // The pictures the current model read with its file or wrote with it, by model file and
    // picture path, with a digest of their bytes then: a picture written for one model file
    // belongs to that file, not to the same model saved under another name.
    void ForgetSideFiles() { ownFiles_.clear(); }
    bool OwnsSideFile(const std::string& modelFile, const std::string& path,
                      const std::vector<std::uint8_t>& data) const;
    static std::string SideFileKey(const std::string& path);
    static std::uint64_t Digest(const std::vector<std::uint8_t>& data);

private:
    std::map<std::string, std::uint64_t> ownFiles_;
};

// Creates the eight formats on the filer in their dialog order (native, Quake, Quake2,
// then the mesh imports); a filer that already holds them is left alone.
void RegisterModelFormats(TMDLFiler& filer);

class TMDLFormat : public TImpExpFormat {
public:
    explicit TMDLFormat(TMDLFiler& filer) : filer_(filer) {}
    TMDLFiler& Filer() const { return filer_; }

protected:
    TMDL& Model() const { return filer_.CurrentModel(); }
    // The file name the filer is reading or writing.
    const std::string& FileName() const { return filer_.FileName; }
    // Shows the collected skin-picture failures in one error box.
    void ReportErrors(const std::string& text) const;

private:
    TMDLFiler& filer_;
};

class TMDOFormat : public TMDLFormat {
public:
    using TMDLFormat::TMDLFormat;
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "Mirel 3.1"; }
    void GetExtension(std::string& text) override { text = "mdo"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;
};

class TMD1Format : public TMDLFormat {
public:
    using TMDLFormat::TMDLFormat;
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "Quake"; }
    void GetExtension(std::string& text) override { text = "mdl"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;
};

class TMD2Format : public TMDLFormat {
public:
    using TMDLFormat::TMDLFormat;
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "Quake2"; }
    void GetExtension(std::string& text) override { text = "md2"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;

    // The game's base folder of a model file: the part of its folder before "models"
    // (found in any case), else the model's own folder; always ending in "/".
    static std::string BaseFolder(const std::string& modelFileName);
};

// A mesh file of another program opened as a model with one frame named "skin".
class TMeshMDLFormat : public TMDLFormat {
public:
    using TMDLFormat::TMDLFormat;
    bool CanImport() override { return true; }
    void ImportFromStream(TStream& stream) override;
};

class T3DSMDLFormat : public TMeshMDLFormat {
public:
    using TMeshMDLFormat::TMeshMDLFormat;
    void GetDescription(std::string& text) override { text = "3D Studio"; }
    void GetExtension(std::string& text) override { text = "3ds"; }
};

class TCADMDLFormat : public TMeshMDLFormat {
public:
    using TMeshMDLFormat::TMeshMDLFormat;
    void GetDescription(std::string& text) override { text = "Breeze Designer"; }
    void GetExtension(std::string& text) override { text = "cad"; }
};

class TDXFMDLFormat : public TMeshMDLFormat {
public:
    using TMeshMDLFormat::TMeshMDLFormat;
    void GetDescription(std::string& text) override { text = "AutoCAD"; }
    void GetExtension(std::string& text) override { text = "dxf"; }
};

class THRCMDLFormat : public TMeshMDLFormat {
public:
    using TMeshMDLFormat::TMeshMDLFormat;
    void GetDescription(std::string& text) override { text = "Softimage 4D"; }
    void GetExtension(std::string& text) override { text = "hrc"; }
};

class TLWOMDLFormat : public TMeshMDLFormat {
public:
    using TMeshMDLFormat::TMeshMDLFormat;
    void GetDescription(std::string& text) override { text = "LightWave"; }
    void GetExtension(std::string& text) override { text = "lwo"; }
};

} // namespace orvik
