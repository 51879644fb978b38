// What the plug-in relies on from a DocumentLibrary: one typed suite,
// DocumentLibraryContract, instantiated for every implementation the tests
// use. Its fixture and sample documents are in
// document_library_contract_fixture.h, its cases in one header a concern.
#pragma once

#include "tests/contract/document_library_contract_annotations.h"
#include "tests/contract/document_library_contract_extraction.h"
#include "tests/contract/document_library_contract_fixture.h"
#include "tests/contract/document_library_contract_opening.h"
#include "tests/contract/document_library_contract_reading.h"
#include "tests/contract/document_library_contract_saving.h"

namespace limesifter::testing::contract {

REGISTER_TYPED_TEST_SUITE_P(DocumentLibraryContract,
                            OpeningAMissingFileAnswersFileNotFound,
                            DocumentInfoCountsThePages,
                            PageInfoCountsTopLevelAnnotationsOnly,
                            AnnotationInfoListsTopLevelThenChildren,
                            OutOfRangeAnswersInvalidArgument,
                            FillColorIsWrittenAsFourBytes,
                            MissingAttributeFailsAndWritesNothing,
                            ExtractPageWritesThatPageAlone,
                            ExtractPageOntoAnExistingFileFails,
                            ExtractPageIntoAMissingFolderFails,
                            ExtractionReflectsUnsavedChanges,
                            InsertDocumentPutsItsPagesAtPosition,
                            InsertDocumentRefusesBadPositions,
                            ReadOnlyHandleRefusesEveryChange,
                            RemoveAnnotationRenumbersTheRest,
                            HandlesOutliveChangesAroundThem,
                            SaveWritesTheChangesAndKeepsTheHandle,
                            ClosingWithoutSavingDropsTheChanges,
                            AClosedHandleServesNothing);

}  // namespace limesifter::testing::contract
