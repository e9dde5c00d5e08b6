// The objects a TDatabase owns beside its files: the optimization record, the learning
// queues, the registries and the registry host that lets the registries reach the open
// collection. Shared by the files that build the collection object; nothing outside
// src/collection includes it.
#pragma once

#include <memory>

#include "collection/categories.h"
#include "collection/titles.h"
#include "foundation/queue.h"
#include "registries/component_data.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "scheduling/optimization_record.h"

namespace qv {

class TDatabase;

// What the registries ask of the open collection, answered by it.
class TCollectionRegistryHost final : public TRegistryHost {
 public:
  explicit TCollectionRegistryHost(TDatabase& db) : db_(db) {}

  bool CollectionExists() override;
  std::string CollectionFolder() override;
  std::string TranslationSetting() override;
  std::string PhoneticSetting() override;
  TRegistry* GetRegistry(TRegistryKind kind) override;
  bool RepairRunning() override;
  bool ReportDamageMet(const std::string& found) override;
  std::string DescribeElement(std::int32_t element) override;
  bool IsElementDeleted(std::int32_t element) override;
  std::u16string ElementTitle(std::int32_t element) override;
  void ConvertItiToReg(const std::string& registryPath) override;
  void ConvertInfToMem(const std::string& registryPath) override;
  void ConvertFontsFile(const std::string& collectionFolder) override;
  void AddLexiconWords(TLexiconRegistry& lexicon, const std::u16string& text, std::int32_t textMember) override;
  void RemoveLexiconWords(TTextRegistry& texts, const std::u16string& text, std::int32_t textMember) override;
  bool DropMemberFile(TRegistry& registry, std::int32_t member, TRegistryMember& record) override;
  void HideTranslationEditor() override;
  void SetElementModified(std::uint8_t bits) override;
  bool MessageBoxShowing() override;

 private:
  TDatabase& db_;
};

struct TCollectionParts {
  TOptimizationRecord optimization{};
  // The optimization record file as last read or written, with its path (both empty when
  // not known): a commit writes only the bytes that changed since.
  std::string optimizationFile;
  std::string optimizationOnDisk;
  // The component data object of this collection object.
  std::unique_ptr<TComponentData> componentData;

  // Learning queues, while a collection is open.
  std::unique_ptr<TQueue> schedule;
  std::unique_ptr<TQueue> pending;
  std::unique_ptr<TQueue> drill;
  std::unique_ptr<TQueue> priority;
  std::unique_ptr<TQueue> outstanding;
  std::unique_ptr<TQueue> outstandingItems;
  std::unique_ptr<TQueue> outstandingTopics;

  // Registries, while a collection is open.
  std::unique_ptr<TLexiconRegistry> lexicon;
  std::unique_ptr<TTextRegistry> text;
  std::unique_ptr<TTextRegistry> comment;
  std::unique_ptr<TFontRegistry> font;
  std::unique_ptr<TOLERegistry> ole;
  std::unique_ptr<TImageRegistry> image;
  std::unique_ptr<TSoundRegistry> sound;
  std::unique_ptr<TVideoRegistry> video;
  std::unique_ptr<TStyleRegistry> style;
  std::unique_ptr<TScriptRegistry> script;
  std::unique_ptr<TBinaryRegistry> binary;
  std::unique_ptr<TTemplateRegistry> templates;
  std::unique_ptr<TTranslationRegistry> translation;
  std::unique_ptr<TTwinRegistries> phonetic;
  std::unique_ptr<TTasklistRegistry> tasklist;
  std::unique_ptr<TCategoryRegistry> category;

  // The host installed while the collection is open, and the one it replaced; likewise
  // the collection's answers to the category, task and template questions of the
  // registries.
  std::unique_ptr<TCollectionRegistryHost> host;
  TRegistryHost* previousHost = nullptr;
  std::unique_ptr<TCollectionCategoryServices> categoryServices;
  TCategoryServices* previousCategoryServices = nullptr;
  std::unique_ptr<TCollectionTaskHooks> taskHooks;
  TTaskHooks* previousTaskHooks = nullptr;
  std::unique_ptr<TCollectionTemplateServices> templateServices;
  TTemplateServices* previousTemplateServices = nullptr;
  bool hostInstalled = false;
  bool priorityAttached = false;
};

}  // namespace qv
