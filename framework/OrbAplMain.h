#pragma once

#include "platform/registry/Registry.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace vantora {

// The settings store of the program: identity, the dictionary of named
// settings (case-insensitive names, variant values), working folders, macro
// expansion and the interface language.
class TOrbAplMain {
public:
    // Design values of the main program.
    static constexpr const char* DesignName = "Vantora";
    static constexpr const char* DesignProducer = "OrbVantora";
    static constexpr const char* DesignVer = "BC14";
    // The default application GUID of this deployment (shared with the CAD catalogue).
    static constexpr const char* DesignGUID = "773A3F23-A2A1-4A40-8B87-6A37291CDB6F";

    // registry: the hives to use (defaults to the standard places).
    explicit TOrbAplMain(std::shared_ptr<reg::Registry> registry = {});

    // Identity.
    QString AplName() const { return aplName_; }
    QString AplVer() const { return aplVer_; }
    QString AplProducer() const { return aplProducer_; }
    QString AplGUID() const { return aplGuid_; }
    QString AplFullName() const;
    QString AplReg() const { return aplReg_; }
    QString AplSubPath() const { return aplSubPath_; }
    QString AplSubPathVer() const { return aplSubPathVer_; }
    void SetAplName(const QString& value);
    void SetAplVer(const QString& value);
    void SetAplProducer(const QString& value);
    void SetAplGUID(const QString& value) { aplGuid_ = value; }  // no path rebuild

    // The program file whose folder holds the INI override (defaults to the
    // running program); tests point it elsewhere.
    QString ProgramFile() const { return programFile_; }
    void SetProgramFile(const QString& path) { programFile_ = path; }

    // The settings dictionary.
    void SetValue(const QString& name, const QVariant& value);
    QVariant GetValue(const QString& name) const;
    QString GetStr(const QString& name) const;
    int GetInt(const QString& name) const;
    bool GetBool(const QString& name) const;
    QString GetStrExpanded(const QString& name) const;
    // The stored setting names as last spelled by whoever stored them.
    QStringList Names() const;

    QString ExpandMacros(const QString& text) const;
    // The interface language setting (1045 or 1033; 0 before the settings
    // give one), read under its one key; set through SetLocale or SetValue,
    // which hand it to the locale service.
    int Locale() const;
    bool IsEnglish() const;
    void SetLocale(int locale);

    void Initialize();
    void RestoreDefaults();
    void SaveUserProfile();

    QString FolderFromSetting(const QString& name, bool addSubPath, bool withVersion) const;
    QString GetUserFolder(bool addSubPath, bool withVersion) const;
    QString GetDownloadFolder(bool addSubPath, bool withVersion) const;
    QString GetLocalAppFolder(bool withVersion) const;
    QString GetProgramDataFolder(bool withVersion) const;
    QString GetStorageFolder() const;
    QString GetGridConfigFile() const;
    QString GetDbLevelText() const;
    QString GetSetupUrl() const;
    QString GetSetupName() const;

    reg::Registry& Registry() const { return *registry_; }

    // The short identifier of a GUID text (22 characters of URL-safe Base64).
    static QString ShortGuid(const QString& guid);

private:
    void RebuildPaths();
    void EnsureGuid();
    void LoadSystemFacts();
    void LoadKnownFolders();
    void ApplyIniOverride();
    void FirstRunCopy();
    void LoadRegistry();
    void ApplyLocale();

    std::shared_ptr<reg::Registry> registry_;
    QString aplName_, aplVer_, aplProducer_, aplGuid_;
    QString aplReg_, aplSubPath_, aplSubPathVer_;
    QString programFile_;
    QHash<QString, QVariant> values_;  // by lower-cased name
    QHash<QString, QString> spellings_;
};

}  // namespace vantora
