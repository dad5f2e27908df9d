# Which source files share one translation unit in the unity build.
# Written by scripts/unity-groups; a file not named here is compiled on
# its own. Refresh the list when a group stops compiling together.
velmoran_unity_group(test_helper 0
  tests/Helper/CloudEndToEndTests.cpp
  tests/Helper/CloudTests.cpp
  tests/Helper/EndToEndTests.cpp
  tests/Helper/PipeTests.cpp
  tests/Helper/PipelineEndToEndTests.cpp
  tests/Helper/StartupTests.cpp
  tests/Helper/VoiceEndToEndTests.cpp
  tests/Helper/VoiceTests.cpp
)
velmoran_unity_group(test_helper 1
  tests/Helper/FieldTests.cpp
  tests/Helper/KeysTests.cpp
  tests/Helper/SettingsFilesTests.cpp
)
velmoran_unity_group(test_kit_apps 0
  tests/Kit/Apps/AccountRecordTests.cpp
  tests/Kit/Apps/AccountsInRunsTests.cpp
  tests/Kit/Apps/AppCardsTests.cpp
  tests/Kit/Apps/AppCatalogTests.cpp
  tests/Kit/Apps/AppReadersTests.cpp
  tests/Kit/Apps/AppWordsTests.cpp
  tests/Kit/Apps/CalendlyTests.cpp
  tests/Kit/Apps/ConnectionNetTests.cpp
)
velmoran_unity_group(test_kit_apps 1
  tests/Kit/Apps/ConnectionsCalendarsTests.cpp
  tests/Kit/Apps/ConnectionsFindTests.cpp
  tests/Kit/Apps/GoogleAPITests.cpp
  tests/Kit/Apps/GoogleAppsTests.cpp
  tests/Kit/Apps/GrantsTests.cpp
  tests/Kit/Apps/HTMLTextTests.cpp
  tests/Kit/Apps/IssueActionTests.cpp
  tests/Kit/Apps/LoopbackTests.cpp
)
velmoran_unity_group(test_kit_apps 2
  tests/Kit/Apps/ConnectionsSignInTests.cpp
  tests/Kit/Apps/MCPClientTests.cpp
  tests/Kit/Apps/MCPInteropTests.cpp
  tests/Kit/Apps/MCPWireTests.cpp
  tests/Kit/Apps/MIMETests.cpp
  tests/Kit/Apps/MailAskTests.cpp
  tests/Kit/Apps/MailBoxesTests.cpp
  tests/Kit/Apps/MailDraftTests.cpp
)
velmoran_unity_group(test_kit_apps 3
  tests/Kit/Apps/ConnectionsTests.cpp
  tests/Kit/Apps/MailSearchTests.cpp
  tests/Kit/Apps/MailTextTests.cpp
  tests/Kit/Apps/NotionTests.cpp
  tests/Kit/Apps/OrdersHubTests.cpp
  tests/Kit/Apps/OrdersTextTests.cpp
  tests/Kit/Apps/PerformersTests.cpp
  tests/Kit/Apps/ProvidersTests.cpp
)
velmoran_unity_group(test_kit_apps 4
  tests/Kit/Apps/MeetWordsTests.cpp
  tests/Kit/Apps/SecretAndJSONTests.cpp
  tests/Kit/Apps/SecretStoreTests.cpp
  tests/Kit/Apps/ServiceAPITests.cpp
  tests/Kit/Apps/SignInFlowTests.cpp
  tests/Kit/Apps/SlackTests.cpp
  tests/Kit/Apps/TokenAnswerTests.cpp
  tests/Kit/Apps/TokenKeeperTests.cpp
)
velmoran_unity_group(test_kit_apps 5
  tests/Kit/Apps/SignInPiecesTests.cpp
  tests/Kit/Apps/TrackersTests.cpp
  tests/Kit/Apps/TwoProcessAccountsTests.cpp
  tests/Kit/Apps/VoicePassGatewayTests.cpp
)
velmoran_unity_group(test_kit_cloud 0
  tests/Kit/Cloud/AssistantNetTests.cpp
  tests/Kit/Cloud/AssistantRulesTests.cpp
  tests/Kit/Cloud/CloudCatalogTests.cpp
  tests/Kit/Cloud/CloudEngineTests.cpp
  tests/Kit/Cloud/CloudGrammarTests.cpp
  tests/Kit/Cloud/CloudLineTests.cpp
  tests/Kit/Cloud/CloudRecordsTests.cpp
  tests/Kit/Cloud/GatewayLookupTests.cpp
)
velmoran_unity_group(test_kit_cloud 1
  tests/Kit/Cloud/AssistantWireTests.cpp
  tests/Kit/Cloud/AssistantsTests.cpp
  tests/Kit/Cloud/ModelChoiceTests.cpp
)
velmoran_unity_group(test_kit_design 0
  tests/Kit/Design/BarPasteTests.cpp
  tests/Kit/Design/DesignTests.cpp
  tests/Kit/Design/LightTests.cpp
  tests/Kit/Design/PaletteTests.cpp
  tests/Kit/Design/ThemeBackdropTests.cpp
  tests/Kit/Design/ThemePaletteTests.cpp
  tests/Kit/Design/ThemePhotoFileTests.cpp
  tests/Kit/Design/ThemePhotoMakerTests.cpp
)
velmoran_unity_group(test_kit_doing 0
  tests/Kit/Doing/ActionDeskTests.cpp
  tests/Kit/Doing/ProposalTests.cpp
  tests/Kit/Doing/ReaderPatternsTests.cpp
)
velmoran_unity_group(test_kit_doing 1
  tests/Kit/Doing/ActionLedgerTests.cpp
  tests/Kit/Doing/ActionTests.cpp
)
velmoran_unity_group(test_kit_doing 2
  tests/Kit/Doing/DoingGrammarTests.cpp
  tests/Kit/Doing/EventReaderTests.cpp
  tests/Kit/Doing/ReminderTitleTests.cpp
)
velmoran_unity_group(test_kit_engine 0
  tests/Kit/Engine/ActionAsksTests.cpp
  tests/Kit/Engine/AmountsTests.cpp
  tests/Kit/Engine/AppDataTests.cpp
  tests/Kit/Engine/AskReadersRobustnessTests.cpp
  tests/Kit/Engine/AutoPlanTests.cpp
  tests/Kit/Engine/BuildersTests.cpp
  tests/Kit/Engine/CheckedWritingTests.cpp
  tests/Kit/Engine/ContactQuestionsTests.cpp
)
velmoran_unity_group(test_kit_engine 1
  tests/Kit/Engine/AppQuestionsTests.cpp
  tests/Kit/Engine/ChecksBaseTests.cpp
  tests/Kit/Engine/CleanTests.cpp
  tests/Kit/Engine/CopiedMessageTests.cpp
  tests/Kit/Engine/CoreLocationPlaceTests.cpp
  tests/Kit/Engine/CourtesyTests.cpp
  tests/Kit/Engine/DeviceActionsRunTests.cpp
  tests/Kit/Engine/DeviceRecordsTests.cpp
)
velmoran_unity_group(test_kit_engine 2
  tests/Kit/Engine/AskingTests.cpp
  tests/Kit/Engine/ChecksMessagesTests.cpp
  tests/Kit/Engine/ComposeAsksTests.cpp
  tests/Kit/Engine/DeviceActionsProcessesTests.cpp
  tests/Kit/Engine/DeviceSourcesTests.cpp
  tests/Kit/Engine/EventSinksTests.cpp
  tests/Kit/Engine/FactsDaysTests.cpp
  tests/Kit/Engine/FactsTests.cpp
)
velmoran_unity_group(test_kit_engine 3
  tests/Kit/Engine/ChecksRewriteTests.cpp
  tests/Kit/Engine/DeviceAnswersTests.cpp
  tests/Kit/Engine/FaithfulPartsTests.cpp
  tests/Kit/Engine/FaithfulTests.cpp
  tests/Kit/Engine/FakeEngineTests.cpp
  tests/Kit/Engine/GatheringFoundTests.cpp
  tests/Kit/Engine/JobRecordsTests.cpp
  tests/Kit/Engine/LongTextsTests.cpp
)
velmoran_unity_group(test_kit_engine 4
  tests/Kit/Engine/DeviceDataTests.cpp
  tests/Kit/Engine/FaithfulPolishTests.cpp
  tests/Kit/Engine/FieldContextTests.cpp
  tests/Kit/Engine/FoundationModelsEngineTests.cpp
  tests/Kit/Engine/GatheringInputTests.cpp
  tests/Kit/Engine/MeetingLinkTests.cpp
  tests/Kit/Engine/NameMatchTests.cpp
  tests/Kit/Engine/NeedsOpenWordsTests.cpp
)
velmoran_unity_group(test_kit_engine 5
  tests/Kit/Engine/EventsTests.cpp
  tests/Kit/Engine/GatherAppsTests.cpp
  tests/Kit/Engine/GatherPeopleTests.cpp
  tests/Kit/Engine/MessageFlowsTests.cpp
  tests/Kit/Engine/OnDeviceModelTests.cpp
  tests/Kit/Engine/OutOfReachTests.cpp
  tests/Kit/Engine/PiecesTests.cpp
  tests/Kit/Engine/PlaceFindRefineTests.cpp
)
velmoran_unity_group(test_kit_engine 6
  tests/Kit/Engine/FreeTimeTests.cpp
  tests/Kit/Engine/GatheringAsksTests.cpp
  tests/Kit/Engine/LookTests.cpp
  tests/Kit/Engine/PlanSentenceTests.cpp
  tests/Kit/Engine/ProblemTests.cpp
  tests/Kit/Engine/PromptsTests.cpp
  tests/Kit/Engine/RefinePromptsTests.cpp
  tests/Kit/Engine/ReplyAsksTests.cpp
)
velmoran_unity_group(test_kit_engine 7
  tests/Kit/Engine/GatherCalendarTests.cpp
  tests/Kit/Engine/PhoneCalendarsTests.cpp
  tests/Kit/Engine/PlannerTests.cpp
  tests/Kit/Engine/PublicDataTests.cpp
  tests/Kit/Engine/RetrievalAskTests.cpp
  tests/Kit/Engine/RunPipelineTests.cpp
  tests/Kit/Engine/RunTextTests.cpp
  tests/Kit/Engine/SkillsWritingTests.cpp
)
velmoran_unity_group(test_kit_engine 8
  tests/Kit/Engine/LookupJobTests.cpp
  tests/Kit/Engine/RoutingTests.cpp
  tests/Kit/Engine/ScriptedRunTests.cpp
  tests/Kit/Engine/StepGroupsTests.cpp
  tests/Kit/Engine/TerseTests.cpp
  tests/Kit/Engine/TextPiecesTests.cpp
  tests/Kit/Engine/ThinkingStreamTests.cpp
  tests/Kit/Engine/ToolsTests.cpp
)
velmoran_unity_group(test_kit_engine 9
  tests/Kit/Engine/RefineChecksTests.cpp
  tests/Kit/Engine/ReminderQuestionsTests.cpp
  tests/Kit/Engine/RoutingTextsTests.cpp
  tests/Kit/Engine/RunEventTests.cpp
  tests/Kit/Engine/TranslationAsksTests.cpp
  tests/Kit/Engine/WritingChecksTests.cpp
)
velmoran_unity_group(test_kit_engine 10
  tests/Kit/Engine/RefineRepairTests.cpp
  tests/Kit/Engine/RetrievalTests.cpp
  tests/Kit/Engine/TerseJobTests.cpp
)
velmoran_unity_group(test_kit_find 0
  tests/Kit/Find/AppleMapsTests.cpp
  tests/Kit/Find/AreaTests.cpp
  tests/Kit/Find/ArithmeticTests.cpp
  tests/Kit/Find/ConvertReadingTests.cpp
  tests/Kit/Find/ConvertWordsTests.cpp
  tests/Kit/Find/ConverterTablesTests.cpp
  tests/Kit/Find/FindGrammarTests.cpp
  tests/Kit/Find/FoundItemTests.cpp
)
velmoran_unity_group(test_kit_find 1
  tests/Kit/Find/CurrencyTests.cpp
  tests/Kit/Find/MapLinksTests.cpp
  tests/Kit/Find/NationalWeatherTests.cpp
  tests/Kit/Find/OpenHandoffTests.cpp
  tests/Kit/Find/OpenLinksTests.cpp
  tests/Kit/Find/PlaceAskTests.cpp
  tests/Kit/Find/RatesConvertTests.cpp
  tests/Kit/Find/RulePatternsTests.cpp
)
velmoran_unity_group(test_kit_find 2
  tests/Kit/Find/PlaceFinderTests.cpp
  tests/Kit/Find/PlaceStoreTests.cpp
  tests/Kit/Find/PublicNetTests.cpp
)
velmoran_unity_group(test_kit_find 3
  tests/Kit/Find/PlaceMentionTests.cpp
  tests/Kit/Find/PublicQuestionsTests.cpp
  tests/Kit/Find/WeatherRouteTests.cpp
  tests/Kit/Find/WebAndMusicFindersTests.cpp
)
velmoran_unity_group(test_kit_keyboard 0
  tests/Kit/Keyboard/AutocorrectorTests.cpp
  tests/Kit/Keyboard/ClipboardPanelTests.cpp
  tests/Kit/Keyboard/CrossoverDecoderTests.cpp
  tests/Kit/Keyboard/CrossoverKeyboardTests.cpp
  tests/Kit/Keyboard/CrossoverScorerTests.cpp
  tests/Kit/Keyboard/CrossoverSecretTests.cpp
  tests/Kit/Keyboard/CrossoverStoreTests.cpp
  tests/Kit/Keyboard/EnglishLetterModelTests.cpp
)
velmoran_unity_group(test_kit_keyboard 1
  tests/Kit/Keyboard/CrossProcessTests.cpp
  tests/Kit/Keyboard/CrossoverEngineTests.cpp
  tests/Kit/Keyboard/CrossoverEvidenceTests.cpp
  tests/Kit/Keyboard/CrossoverPolicyTests.cpp
  tests/Kit/Keyboard/FieldNamesTests.cpp
  tests/Kit/Keyboard/FieldPenTests.cpp
  tests/Kit/Keyboard/FieldWorkTests.cpp
  tests/Kit/Keyboard/KeyPressesTests.cpp
)
velmoran_unity_group(test_kit_keyboard 2
  tests/Kit/Keyboard/CrossoverTongueBuildTests.cpp
  tests/Kit/Keyboard/HangulTests.cpp
  tests/Kit/Keyboard/KeyViewsTests.cpp
  tests/Kit/Keyboard/KeyboardBarTests.cpp
  tests/Kit/Keyboard/KeyboardContainerTests.cpp
  tests/Kit/Keyboard/KeyboardGeometryTests.cpp
  tests/Kit/Keyboard/KeyboardHostGesturesTests.cpp
  tests/Kit/Keyboard/KeyboardHostTests.cpp
)
velmoran_unity_group(test_kit_keyboard 3
  tests/Kit/Keyboard/KeyboardHostTypingTests.cpp
  tests/Kit/Keyboard/KeyboardLanguageTests.cpp
  tests/Kit/Keyboard/KeyboardModelTests.cpp
  tests/Kit/Keyboard/KeyboardSettingsReaderTests.cpp
  tests/Kit/Keyboard/KeyboardTypingTests.cpp
  tests/Kit/Keyboard/LanguageCatalogTests.cpp
  tests/Kit/Keyboard/LayoutDataTests.cpp
  tests/Kit/Keyboard/LetterDataTests.cpp
)
velmoran_unity_group(test_kit_keyboard 4
  tests/Kit/Keyboard/KeyboardWordsTests.cpp
  tests/Kit/Keyboard/LayoutPageTests.cpp
  tests/Kit/Keyboard/LetterPacksTests.cpp
  tests/Kit/Keyboard/PanelKitTests.cpp
  tests/Kit/Keyboard/PredictionWordsTests.cpp
  tests/Kit/Keyboard/RailAndBeatTests.cpp
  tests/Kit/Keyboard/RefineRowTests.cpp
  tests/Kit/Keyboard/RunTraceTests.cpp
)
velmoran_unity_group(test_kit_keyboard 5
  tests/Kit/Keyboard/KoreanWordsTests.cpp
  tests/Kit/Keyboard/PanelLineTests.cpp
  tests/Kit/Keyboard/RunTraceViewsTests.cpp
  tests/Kit/Keyboard/ScriptHookTests.cpp
  tests/Kit/Keyboard/SnippetsPanelTests.cpp
  tests/Kit/Keyboard/SpaceTrackpadTests.cpp
  tests/Kit/Keyboard/SpanEditsTests.cpp
  tests/Kit/Keyboard/SuggestionBarTests.cpp
)
velmoran_unity_group(test_kit_keyboard 6
  tests/Kit/Keyboard/LetterModelTests.cpp
  tests/Kit/Keyboard/ProposalPanelTests.cpp
  tests/Kit/Keyboard/RunControllerTests.cpp
  tests/Kit/Keyboard/SyllableRulesTests.cpp
  tests/Kit/Keyboard/SystemLexiconTests.cpp
  tests/Kit/Keyboard/TouchEngineTests.cpp
  tests/Kit/Keyboard/TouchModelTests.cpp
  tests/Kit/Keyboard/WordDataTests.cpp
)
velmoran_unity_group(test_kit_keyboard 7
  tests/Kit/Keyboard/RunPanelsTests.cpp
  tests/Kit/Keyboard/TurnTargetTests.cpp
)
velmoran_unity_group(test_kit_records 0
  tests/Kit/Records/AnalyticsTests.cpp
  tests/Kit/Records/ClipPicturesTests.cpp
  tests/Kit/Records/ClipboardStoreTests.cpp
  tests/Kit/Records/DiagnosticsJournalTests.cpp
  tests/Kit/Records/DiagnosticsProcessesTests.cpp
  tests/Kit/Records/DiagnosticsReportTests.cpp
  tests/Kit/Records/DiagnosticsSessionTests.cpp
  tests/Kit/Records/HistoryGuardTests.cpp
)
velmoran_unity_group(test_kit_records 1
  tests/Kit/Records/ClipboardWatchTests.cpp
  tests/Kit/Records/MemoryRoomTests.cpp
  tests/Kit/Records/RecordFormsTests.cpp
  tests/Kit/Records/SnippetBookTests.cpp
  tests/Kit/Records/SnippetFillTests.cpp
)
velmoran_unity_group(test_kit_skills 0
  tests/Kit/Skills/BackendClientTests.cpp
  tests/Kit/Skills/BuiltInSkillsTests.cpp
  tests/Kit/Skills/KeyboardSettingsTests.cpp
  tests/Kit/Skills/RefinementNamesTests.cpp
  tests/Kit/Skills/SettingEnumsTests.cpp
  tests/Kit/Skills/SettingsWatchTests.cpp
  tests/Kit/Skills/SkillRulesTests.cpp
  tests/Kit/Skills/SkillTests.cpp
)
velmoran_unity_group(test_kit_skills 1
  tests/Kit/Skills/SkillStoreTests.cpp
  tests/Kit/Skills/WordsTests.cpp
)
velmoran_unity_group(test_kit_text 0
  tests/Kit/Text/AppleTranslatorTests.cpp
  tests/Kit/Text/CrossoverTongueTests.cpp
  tests/Kit/Text/DateReaderBadInputTests.cpp
  tests/Kit/Text/DateReaderLunarTests.cpp
  tests/Kit/Text/DateReaderWeekTests.cpp
  tests/Kit/Text/DateScanTests.cpp
  tests/Kit/Text/FindTests.cpp
  tests/Kit/Text/InjectedTests.cpp
)
velmoran_unity_group(test_kit_text 1
  tests/Kit/Text/DateReaderTests.cpp
  tests/Kit/Text/KoreanEndingsTests.cpp
  tests/Kit/Text/LangTests.cpp
  tests/Kit/Text/NamesTests.cpp
  tests/Kit/Text/PlainWordsTests.cpp
  tests/Kit/Text/ReckonTests.cpp
  tests/Kit/Text/RomanizeTests.cpp
  tests/Kit/Text/SayTests.cpp
)
velmoran_unity_group(test_kit_text 2
  tests/Kit/Text/ReckonDatesTests.cpp
  tests/Kit/Text/ShorthandTests.cpp
  tests/Kit/Text/SpokenTimeTests.cpp
  tests/Kit/Text/SumsTests.cpp
  tests/Kit/Text/TranslationFactsTests.cpp
  tests/Kit/Text/UnitsTests.cpp
  tests/Kit/Text/WhenReadingTests.cpp
  tests/Kit/Text/WordingTests.cpp
)
velmoran_unity_group(test_kit_text 3
  tests/Kit/Text/WhenEverydayTests.cpp
  tests/Kit/Text/WrongKeysTests.cpp
)
velmoran_unity_group(test_kit_voice 0
  tests/Kit/Voice/DeepgramRecogniserTests.cpp
  tests/Kit/Voice/DictatedDatesTests.cpp
  tests/Kit/Voice/DictationRulesTests.cpp
  tests/Kit/Voice/ScriptedRecogniserTests.cpp
  tests/Kit/Voice/SpeechAnalyzerRecogniserTests.cpp
  tests/Kit/Voice/SpokenPunctuationTests.cpp
  tests/Kit/Voice/VoiceChannelTests.cpp
  tests/Kit/Voice/VoiceConverterTests.cpp
)
velmoran_unity_group(test_kit_voice 1
  tests/Kit/Voice/RelaySocketTests.cpp
  tests/Kit/Voice/TwoEarsTests.cpp
  tests/Kit/Voice/VoiceExtrasTests.cpp
  tests/Kit/Voice/VoiceHereTests.cpp
  tests/Kit/Voice/VoicePanelTests.cpp
  tests/Kit/Voice/VoicePassTests.cpp
  tests/Kit/Voice/VoiceRecordsTests.cpp
  tests/Kit/Voice/VoiceStarterTests.cpp
)
velmoran_unity_group(test_kit_voice 2
  tests/Kit/Voice/VoiceServiceTests.cpp
  tests/Kit/Voice/VoiceTypingAppTests.cpp
  tests/Kit/Voice/VoiceTypingFinishTests.cpp
  tests/Kit/Voice/VoiceTypingTests.cpp
  tests/Kit/Voice/VoiceWaveTests.cpp
)
velmoran_unity_group(test_platform 0
  tests/Platform/AppGroupTests.cpp
  tests/Platform/AtomicFileTests.cpp
  tests/Platform/AudioFileTests.cpp
  tests/Platform/CalendarMathTests.cpp
  tests/Platform/CaughtTests.cpp
  tests/Platform/DateTests.cpp
  tests/Platform/DefaultsTests.cpp
  tests/Platform/DefaultsUpdateTests.cpp
)
velmoran_unity_group(test_platform 1
  tests/Platform/HttpTests.cpp
  tests/Platform/KeyboardScriptTests.cpp
  tests/Platform/LanguageModelTests.cpp
  tests/Platform/LanguageRecognizerTests.cpp
  tests/Platform/LookFixturesTests.cpp
  tests/Platform/MainTaskTests.cpp
  tests/Platform/NameTaggerTests.cpp
  tests/Platform/PropertyListTests.cpp
)
velmoran_unity_group(test_platform 2
  tests/Platform/KitFixturesTests.cpp
  tests/Platform/RecentResultsTests.cpp
  tests/Platform/RuntimeStreamTests.cpp
  tests/Platform/RuntimeTaskGroupTests.cpp
  tests/Platform/RuntimeTests.cpp
  tests/Platform/SerialQueueTests.cpp
  tests/Platform/SimulatedDesktopTests.cpp
  tests/Platform/SpellCheckerTests.cpp
)
velmoran_unity_group(test_platform 3
  tests/Platform/PreviewToolTests.cpp
  tests/Platform/StringsTests.cpp
  tests/Platform/UIPictureTests.cpp
  tests/Platform/UITests.cpp
  tests/Platform/UrlTests.cpp
  tests/Platform/Utf8Tests.cpp
)
velmoran_unity_group(velmoran_helper 0
  VelmoranHelper/Cloud.cpp
  VelmoranHelper/Commands.cpp
  VelmoranHelper/Diagnostics.cpp
  VelmoranHelper/Field.cpp
  VelmoranHelper/Keys.cpp
  VelmoranHelper/Paste.cpp
  VelmoranHelper/Pipe.cpp
  VelmoranHelper/Runs.cpp
)
velmoran_unity_group(velmoran_helper 1
  VelmoranHelper/Startup.cpp
  VelmoranHelper/TestMode.cpp
  VelmoranHelper/Voice.cpp
)
velmoran_unity_group(velmoran_kit_apps 0
  VelmoranKit/Apps/AccountBook.cpp
  VelmoranKit/Apps/AccountRecord.cpp
  VelmoranKit/Apps/AppCatalog+Cards.cpp
  VelmoranKit/Apps/AppFinder.cpp
  VelmoranKit/Apps/AppService.cpp
  VelmoranKit/Apps/AppSource.cpp
  VelmoranKit/Apps/AppText.cpp
  VelmoranKit/Apps/AppWords.cpp
)
velmoran_unity_group(velmoran_kit_apps 1
  VelmoranKit/Apps/CalendlyApp.cpp
  VelmoranKit/Apps/CalendlyFinder.cpp
  VelmoranKit/Apps/CodeSignIn.cpp
  VelmoranKit/Apps/ConfluenceApp.cpp
  VelmoranKit/Apps/ConnectionError.cpp
  VelmoranKit/Apps/ConnectionNet.cpp
  VelmoranKit/Apps/Connections+Mail.cpp
  VelmoranKit/Apps/Connections+Performers.cpp
)
velmoran_unity_group(velmoran_kit_apps 2
  VelmoranKit/Apps/CalendlyWords.cpp
  VelmoranKit/Apps/Connections.cpp
  VelmoranKit/Apps/ConnectionsFind.cpp
  VelmoranKit/Apps/Discovery.cpp
  VelmoranKit/Apps/EventsPage.cpp
  VelmoranKit/Apps/GitHubApp.cpp
  VelmoranKit/Apps/Gmail.cpp
  VelmoranKit/Apps/GoogleAPI.cpp
)
velmoran_unity_group(velmoran_kit_apps 3
  VelmoranKit/Apps/GoogleCalendar.cpp
  VelmoranKit/Apps/GoogleCalendars.cpp
  VelmoranKit/Apps/GoogleDriveApp.cpp
  VelmoranKit/Apps/GoogleEventHome.cpp
  VelmoranKit/Apps/GoogleMeetApp.cpp
  VelmoranKit/Apps/GoogleScope.cpp
  VelmoranKit/Apps/HTMLText.cpp
  VelmoranKit/Apps/IDToken.cpp
)
velmoran_unity_group(velmoran_kit_apps 4
  VelmoranKit/Apps/GoogleTasksApp.cpp
  VelmoranKit/Apps/IssueAction.cpp
  VelmoranKit/Apps/JSON.cpp
  VelmoranKit/Apps/Loopback.cpp
  VelmoranKit/Apps/MCPClient.cpp
  VelmoranKit/Apps/MCPRecords.cpp
  VelmoranKit/Apps/MCPSource.cpp
  VelmoranKit/Apps/MIME.cpp
)
velmoran_unity_group(velmoran_kit_apps 5
  VelmoranKit/Apps/IssueChangeAction.cpp
  VelmoranKit/Apps/IssueHome.cpp
  VelmoranKit/Apps/MailAsk.cpp
  VelmoranKit/Apps/MailDraft.cpp
  VelmoranKit/Apps/MailFinder.cpp
  VelmoranKit/Apps/MailLookup.cpp
  VelmoranKit/Apps/MailRoute.cpp
  VelmoranKit/Apps/MailSearch.cpp
)
velmoran_unity_group(velmoran_kit_apps 6
  VelmoranKit/Apps/JiraApp.cpp
  VelmoranKit/Apps/MailDraftAction.cpp
  VelmoranKit/Apps/MailDraftAsk.cpp
  VelmoranKit/Apps/MailText.cpp
  VelmoranKit/Apps/MeetFinder.cpp
  VelmoranKit/Apps/MeetingWords.cpp
  VelmoranKit/Apps/MergedCalendar.cpp
  VelmoranKit/Apps/OAuthProvider+Services.cpp
)
velmoran_unity_group(velmoran_kit_apps 7
  VelmoranKit/Apps/LinearApp.cpp
  VelmoranKit/Apps/MailSender.cpp
  VelmoranKit/Apps/MeetWords.cpp
  VelmoranKit/Apps/OAuthProvider.cpp
  VelmoranKit/Apps/OrderToken.cpp
  VelmoranKit/Apps/OutlookCalendar.cpp
  VelmoranKit/Apps/OutlookCalendars.cpp
  VelmoranKit/Apps/OwnClients.cpp
)
velmoran_unity_group(velmoran_kit_apps 8
  VelmoranKit/Apps/MicrosoftToDo.cpp
  VelmoranKit/Apps/Orders.cpp
  VelmoranKit/Apps/PhoneEventKeys.cpp
  VelmoranKit/Apps/Refresh.cpp
  VelmoranKit/Apps/Registration.cpp
  VelmoranKit/Apps/RestSource.cpp
  VelmoranKit/Apps/ServiceAPI.cpp
  VelmoranKit/Apps/ServiceFailure.cpp
)
velmoran_unity_group(velmoran_kit_apps 9
  VelmoranKit/Apps/NotionActions.cpp
  VelmoranKit/Apps/OneDriveApp.cpp
  VelmoranKit/Apps/SignIn.cpp
  VelmoranKit/Apps/TokenAnswer.cpp
  VelmoranKit/Apps/TokenKeeper.cpp
  VelmoranKit/Apps/Whoever.cpp
)
velmoran_unity_group(velmoran_kit_apps 10
  VelmoranKit/Apps/NotionApp.cpp
  VelmoranKit/Apps/TaskHome.cpp
)
velmoran_unity_group(velmoran_kit_apps 11
  VelmoranKit/Apps/OutlookMail.cpp
  VelmoranKit/Apps/TaskAction.cpp
)
velmoran_unity_group(velmoran_kit_cloud 0
  VelmoranKit/Cloud/Assistant.cpp
  VelmoranKit/Cloud/AssistantAddress.cpp
  VelmoranKit/Cloud/AssistantFailure.cpp
  VelmoranKit/Cloud/AssistantNet.cpp
  VelmoranKit/Cloud/Assistants.cpp
  VelmoranKit/Cloud/CloudCatalog.cpp
  VelmoranKit/Cloud/CloudEngine.cpp
  VelmoranKit/Cloud/CloudGateway.cpp
)
velmoran_unity_group(velmoran_kit_cloud 1
  VelmoranKit/Cloud/AssistantEngine.cpp
  VelmoranKit/Cloud/AssistantStream.cpp
  VelmoranKit/Cloud/CloudFailure.cpp
  VelmoranKit/Cloud/CloudLine.cpp
  VelmoranKit/Cloud/CloudLookup.cpp
  VelmoranKit/Cloud/CloudRecords.cpp
  VelmoranKit/Cloud/CloudSettings+Assistant.cpp
  VelmoranKit/Cloud/CloudSettings.cpp
)
velmoran_unity_group(velmoran_kit_cloud 2
  VelmoranKit/Cloud/CloudGrammar.cpp
  VelmoranKit/Cloud/CloudTextModel.cpp
  VelmoranKit/Cloud/CloudTier.cpp
  VelmoranKit/Cloud/GatewayLookup.cpp
  VelmoranKit/Cloud/HTTPCloudGateway.cpp
  VelmoranKit/Cloud/ModelPicking.cpp
  VelmoranKit/Cloud/NDJSONAnswer.cpp
  VelmoranKit/Cloud/Tripwire.cpp
)
velmoran_unity_group(velmoran_kit_design 0
  VelmoranKit/Design/BackdropFixtures.cpp
  VelmoranKit/Design/BarPaste.cpp
  VelmoranKit/Design/Design.cpp
  VelmoranKit/Design/DesignFixtures.cpp
  VelmoranKit/Design/KeyFont.cpp
  VelmoranKit/Design/KeyboardColors.cpp
  VelmoranKit/Design/KeyboardLight.cpp
  VelmoranKit/Design/KeyboardPalette+Photo.cpp
)
velmoran_unity_group(velmoran_kit_design 1
  VelmoranKit/Design/KeyboardPalette+Tinted.cpp
  VelmoranKit/Design/KeyboardTintWash.cpp
  VelmoranKit/Design/KeyboardWash.cpp
  VelmoranKit/Design/LightRenderer.cpp
  VelmoranKit/Design/ThemeBackdrop.cpp
  VelmoranKit/Design/ThemePhotoFile.cpp
  VelmoranKit/Design/ThemePhotoMaker.cpp
)
velmoran_unity_group(velmoran_kit_doing 0
  VelmoranKit/Doing/ActionDesk.cpp
  VelmoranKit/Doing/ActionLedger.cpp
  VelmoranKit/Doing/DoingGrammar.cpp
  VelmoranKit/Doing/ReaderText.cpp
  VelmoranKit/Doing/ReminderAction.cpp
)
velmoran_unity_group(velmoran_kit_doing 1
  VelmoranKit/Doing/EventAction.cpp
  VelmoranKit/Doing/EventReader+People.cpp
  VelmoranKit/Doing/ProposalDrafts.cpp
)
velmoran_unity_group(velmoran_kit_engine 0
  VelmoranKit/Engine/AddressBook.cpp
  VelmoranKit/Engine/AppAsks+Own.cpp
  VelmoranKit/Engine/AppAsks+Slack.cpp
  VelmoranKit/Engine/AppleTranslator.cpp
  VelmoranKit/Engine/Asking+Place.cpp
  VelmoranKit/Engine/Asking+Reminders.cpp
  VelmoranKit/Engine/Checks+Jobs.cpp
  VelmoranKit/Engine/Checks+Meaning.cpp
)
velmoran_unity_group(velmoran_kit_engine 1
  VelmoranKit/Engine/AppAsks.cpp
  VelmoranKit/Engine/AppOrders.cpp
  VelmoranKit/Engine/Checks+Messages.cpp
  VelmoranKit/Engine/CopiedMessage.cpp
  VelmoranKit/Engine/Courtesy.cpp
  VelmoranKit/Engine/DeviceTools.cpp
  VelmoranKit/Engine/EventKitCalendar.cpp
  VelmoranKit/Engine/EventKitReminders.cpp
)
velmoran_unity_group(velmoran_kit_engine 2
  VelmoranKit/Engine/Asking.cpp
  VelmoranKit/Engine/Checks+Proofread.cpp
  VelmoranKit/Engine/Facts+DayTables.cpp
  VelmoranKit/Engine/Facts+Days.cpp
  VelmoranKit/Engine/Faithful+Characters.cpp
  VelmoranKit/Engine/Faithful+English.cpp
  VelmoranKit/Engine/Faithful+Words.cpp
  VelmoranKit/Engine/Faithful.cpp
)
velmoran_unity_group(velmoran_kit_engine 3
  VelmoranKit/Engine/Checks.cpp
  VelmoranKit/Engine/Facts.cpp
  VelmoranKit/Engine/Faithful+Korean.cpp
  VelmoranKit/Engine/FakeEngine.cpp
  VelmoranKit/Engine/FieldContext.cpp
  VelmoranKit/Engine/FoundationModelsEngine.cpp
  VelmoranKit/Engine/FreeTime.cpp
  VelmoranKit/Engine/Gathering+Found.cpp
)
velmoran_unity_group(velmoran_kit_engine 4
  VelmoranKit/Engine/Gathering+Pick.cpp
  VelmoranKit/Engine/Gathering+Ways.cpp
  VelmoranKit/Engine/Gathering+Words.cpp
  VelmoranKit/Engine/GatheringWords.cpp
  VelmoranKit/Engine/JobPlan+Act.cpp
  VelmoranKit/Engine/JobPlan+Auto.cpp
  VelmoranKit/Engine/JobPlan+Compose.cpp
  VelmoranKit/Engine/JobPlan+Planning.cpp
)
velmoran_unity_group(velmoran_kit_engine 5
  VelmoranKit/Engine/Gathering.cpp
  VelmoranKit/Engine/JobPlan+Make.cpp
  VelmoranKit/Engine/JobPlan+Refine.cpp
  VelmoranKit/Engine/JobPlan+Refuse.cpp
  VelmoranKit/Engine/JobPlan+Reply.cpp
  VelmoranKit/Engine/JobPlan+Said.cpp
  VelmoranKit/Engine/JobPlan+Translation.cpp
  VelmoranKit/Engine/KoreanTone.cpp
)
velmoran_unity_group(velmoran_kit_engine 6
  VelmoranKit/Engine/MeetingLink.cpp
  VelmoranKit/Engine/MessageAim.cpp
  VelmoranKit/Engine/Needs.cpp
  VelmoranKit/Engine/OnDeviceModel.cpp
  VelmoranKit/Engine/PhoneCalendars.cpp
  VelmoranKit/Engine/Pieces.cpp
  VelmoranKit/Engine/Places.cpp
  VelmoranKit/Engine/PlainAsk.cpp
)
velmoran_unity_group(velmoran_kit_engine 7
  VelmoranKit/Engine/Problem.cpp
  VelmoranKit/Engine/Prompts+Compose.cpp
  VelmoranKit/Engine/Prompts+Custom.cpp
  VelmoranKit/Engine/Prompts+Polish.cpp
  VelmoranKit/Engine/Prompts+Translate.cpp
  VelmoranKit/Engine/Prompts.cpp
  VelmoranKit/Engine/RefineChecks+People.cpp
  VelmoranKit/Engine/RefineChecks+Speaker.cpp
)
velmoran_unity_group(velmoran_kit_engine 8
  VelmoranKit/Engine/Prompts+Reply.cpp
  VelmoranKit/Engine/RefineChecks.cpp
  VelmoranKit/Engine/RefineGiven.cpp
  VelmoranKit/Engine/RefinePrompts+Korean.cpp
  VelmoranKit/Engine/RefinePrompts+Others.cpp
  VelmoranKit/Engine/RefineRepair+Longer.cpp
  VelmoranKit/Engine/RefineRepair.cpp
  VelmoranKit/Engine/ReminderAsk.cpp
)
velmoran_unity_group(velmoran_kit_engine 9
  VelmoranKit/Engine/RefinePrompts.cpp
  VelmoranKit/Engine/RefineRepair+Register.cpp
  VelmoranKit/Engine/ReplyWords.cpp
  VelmoranKit/Engine/Routing+Texts.cpp
  VelmoranKit/Engine/RunRequest.cpp
  VelmoranKit/Engine/RunText.cpp
  VelmoranKit/Engine/Runner+Answers.cpp
  VelmoranKit/Engine/Runner+AppData.cpp
)
velmoran_unity_group(velmoran_kit_engine 10
  VelmoranKit/Engine/Retrieval.cpp
  VelmoranKit/Engine/Routing.cpp
  VelmoranKit/Engine/Runner+Calendar.cpp
  VelmoranKit/Engine/Runner+Compose.cpp
  VelmoranKit/Engine/Runner+FindJobs.cpp
  VelmoranKit/Engine/Runner+Gather.cpp
  VelmoranKit/Engine/Runner+GatherersApps.cpp
  VelmoranKit/Engine/Runner+GatherersPeople.cpp
)
velmoran_unity_group(velmoran_kit_engine 11
  VelmoranKit/Engine/Runner+Custom.cpp
  VelmoranKit/Engine/Runner+Look.cpp
  VelmoranKit/Engine/Runner+Lookup.cpp
  VelmoranKit/Engine/Runner+People.cpp
  VelmoranKit/Engine/Runner+Pieces.cpp
  VelmoranKit/Engine/Runner+Place.cpp
  VelmoranKit/Engine/Runner+PublicData.cpp
  VelmoranKit/Engine/Runner+Reply.cpp
)
velmoran_unity_group(velmoran_kit_engine 12
  VelmoranKit/Engine/Runner+GatherersCalendar.cpp
  VelmoranKit/Engine/Runner+PlaceJobs.cpp
  VelmoranKit/Engine/Runner+Refine.cpp
  VelmoranKit/Engine/Runner+Shorten.cpp
  VelmoranKit/Engine/Runner+Translate.cpp
  VelmoranKit/Engine/Runner+Write.cpp
  VelmoranKit/Engine/Runner.cpp
  VelmoranKit/Engine/ScriptedRun+Demo.cpp
)
velmoran_unity_group(velmoran_kit_engine 13
  VelmoranKit/Engine/ScriptedRun.cpp
  VelmoranKit/Engine/Sentences.cpp
  VelmoranKit/Engine/SkillDrafter.cpp
  VelmoranKit/Engine/SkillFormat.cpp
  VelmoranKit/Engine/SkillKind.cpp
  VelmoranKit/Engine/StepGroups.cpp
  VelmoranKit/Engine/Terse+Job.cpp
  VelmoranKit/Engine/ThinkingStream.cpp
)
velmoran_unity_group(velmoran_kit_engine 14
  VelmoranKit/Engine/Terse.cpp
  VelmoranKit/Engine/Tools.cpp
  VelmoranKit/Engine/TranslationFacts.cpp
  VelmoranKit/Engine/Wording.cpp
  VelmoranKit/Engine/Writing.cpp
)
velmoran_unity_group(velmoran_kit_find 0
  VelmoranKit/Find/AppleMaps.cpp
  VelmoranKit/Find/AppleWays.cpp
  VelmoranKit/Find/Area+Table.cpp
  VelmoranKit/Find/Area.cpp
  VelmoranKit/Find/Arithmetic.cpp
  VelmoranKit/Find/ContactAsk+Answers.cpp
  VelmoranKit/Find/Conversion.cpp
  VelmoranKit/Find/ConvertFinder.cpp
)
velmoran_unity_group(velmoran_kit_find 1
  VelmoranKit/Find/ContactAsk.cpp
  VelmoranKit/Find/ConvertWords.cpp
  VelmoranKit/Find/CoreLocationPlace.cpp
  VelmoranKit/Find/Currency.cpp
  VelmoranKit/Find/EuroRates.cpp
  VelmoranKit/Find/Events.cpp
  VelmoranKit/Find/Forecast.cpp
  VelmoranKit/Find/GoogleSearch.cpp
)
velmoran_unity_group(velmoran_kit_find 2
  VelmoranKit/Find/ConvertAsk+Clock.cpp
  VelmoranKit/Find/ConvertAsk.cpp
  VelmoranKit/Find/MapAddress.cpp
  VelmoranKit/Find/Marked.cpp
  VelmoranKit/Find/MusicFinder.cpp
  VelmoranKit/Find/OpenHandoff.cpp
  VelmoranKit/Find/OpenRequest.cpp
  VelmoranKit/Find/PhoneMusic.cpp
)
velmoran_unity_group(velmoran_kit_find 3
  VelmoranKit/Find/ConvertAsk+Marks.cpp
  VelmoranKit/Find/PlaceFinder+Map.cpp
  VelmoranKit/Find/PlaceFinder.cpp
  VelmoranKit/Find/PlaceLookup.cpp
  VelmoranKit/Find/PlaceMention.cpp
  VelmoranKit/Find/PlaceStore.cpp
  VelmoranKit/Find/PublicNet.cpp
  VelmoranKit/Find/RouteFinder.cpp
)
velmoran_unity_group(velmoran_kit_find 4
  VelmoranKit/Find/ConvertAsk+Readers.cpp
  VelmoranKit/Find/Measure.cpp
  VelmoranKit/Find/PublicWords.cpp
  VelmoranKit/Find/RouteAsk.cpp
  VelmoranKit/Find/WeatherFinder.cpp
  VelmoranKit/Find/Zone.cpp
)
velmoran_unity_group(velmoran_kit_find 5
  VelmoranKit/Find/FindSource.cpp
  VelmoranKit/Find/WeatherAsk.cpp
)
velmoran_unity_group(velmoran_kit_find 6
  VelmoranKit/Find/PlaceAsk.cpp
  VelmoranKit/Find/WikipediaFinder.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 0
  VelmoranKit/Keyboard/AccessPanel.cpp
  VelmoranKit/Keyboard/Autocorrector.cpp
  VelmoranKit/Keyboard/BarAsk.cpp
  VelmoranKit/Keyboard/BarFixtures.cpp
  VelmoranKit/Keyboard/ChoosingPanel.cpp
  VelmoranKit/Keyboard/ClipboardPanel.cpp
  VelmoranKit/Keyboard/CrossProcess.cpp
  VelmoranKit/Keyboard/CrossoverBelief.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 1
  VelmoranKit/Keyboard/CrossoverDecoder.cpp
  VelmoranKit/Keyboard/CrossoverEngine+Decide.cpp
  VelmoranKit/Keyboard/CrossoverEngine+Learn.cpp
  VelmoranKit/Keyboard/CrossoverEngine+React.cpp
  VelmoranKit/Keyboard/CrossoverEngine+Split.cpp
  VelmoranKit/Keyboard/CrossoverEngine+Weigh.cpp
  VelmoranKit/Keyboard/CrossoverEngine.cpp
  VelmoranKit/Keyboard/CrossoverKept.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 2
  VelmoranKit/Keyboard/CrossoverLetterModel+Thresholds.cpp
  VelmoranKit/Keyboard/CrossoverLetterModel.cpp
  VelmoranKit/Keyboard/CrossoverLists.cpp
  VelmoranKit/Keyboard/CrossoverMemory.cpp
  VelmoranKit/Keyboard/CrossoverPolicy+Context.cpp
  VelmoranKit/Keyboard/CrossoverRuns.cpp
  VelmoranKit/Keyboard/CrossoverScorer+Slips.cpp
  VelmoranKit/Keyboard/CrossoverSecret.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 3
  VelmoranKit/Keyboard/CrossoverPolicy.cpp
  VelmoranKit/Keyboard/CrossoverStore.cpp
  VelmoranKit/Keyboard/CrossoverThresholds.cpp
  VelmoranKit/Keyboard/CrossoverWords.cpp
  VelmoranKit/Keyboard/Data/CrossoverTables.cpp
  VelmoranKit/Keyboard/Data/KoreanWords.cpp
  VelmoranKit/Keyboard/Data/LanguageTable.cpp
  VelmoranKit/Keyboard/Data/LayoutIndex.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 4
  VelmoranKit/Keyboard/CrossoverScorer.cpp
  VelmoranKit/Keyboard/Data/LayoutPages.cpp
  VelmoranKit/Keyboard/Data/LetterTables.cpp
  VelmoranKit/Keyboard/DeleteRepeat.cpp
  VelmoranKit/Keyboard/DoingPanel.cpp
  VelmoranKit/Keyboard/EnglishLetterModel.cpp
  VelmoranKit/Keyboard/FieldEditor.cpp
  VelmoranKit/Keyboard/FieldNames.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 5
  VelmoranKit/Keyboard/CrossoverTongue+Forms.cpp
  VelmoranKit/Keyboard/Data/PredictionLists.cpp
  VelmoranKit/Keyboard/FieldPen.cpp
  VelmoranKit/Keyboard/FieldRow.cpp
  VelmoranKit/Keyboard/HangulComposer.cpp
  VelmoranKit/Keyboard/IPhoneKeyboardReader.cpp
  VelmoranKit/Keyboard/IPhoneKeyboardReading.cpp
  VelmoranKit/Keyboard/KeyFixtures.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 6
  VelmoranKit/Keyboard/CrossoverTongue.cpp
  VelmoranKit/Keyboard/FieldWork.cpp
  VelmoranKit/Keyboard/KeyHold.cpp
  VelmoranKit/Keyboard/KeyLabel.cpp
  VelmoranKit/Keyboard/KeyRows.cpp
  VelmoranKit/Keyboard/KeyboardBeat.cpp
  VelmoranKit/Keyboard/KeyboardGeometry.cpp
  VelmoranKit/Keyboard/KeyboardModel+Bar.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 7
  VelmoranKit/Keyboard/KeyboardModel+Correct.cpp
  VelmoranKit/Keyboard/KeyboardModel+Crossover.cpp
  VelmoranKit/Keyboard/KeyboardModel+Field.cpp
  VelmoranKit/Keyboard/KeyboardModel+Holds.cpp
  VelmoranKit/Keyboard/KeyboardModel+Keys.cpp
  VelmoranKit/Keyboard/KeyboardModel+Language.cpp
  VelmoranKit/Keyboard/KeyboardModel+Look.cpp
  VelmoranKit/Keyboard/KeyboardModel+Paste.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 8
  VelmoranKit/Keyboard/KeyboardModel+Shift.cpp
  VelmoranKit/Keyboard/KeyboardModel+Snippets.cpp
  VelmoranKit/Keyboard/KeyboardModel+Space.cpp
  VelmoranKit/Keyboard/KeyboardModel+Trackpad.cpp
  VelmoranKit/Keyboard/KeyboardModel+Words.cpp
  VelmoranKit/Keyboard/KeyboardModel.cpp
  VelmoranKit/Keyboard/KeyboardView+Floating.cpp
  VelmoranKit/Keyboard/KeyboardView+Keys.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 9
  VelmoranKit/Keyboard/KeyboardView+Presses.cpp
  VelmoranKit/Keyboard/KeyboardView.cpp
  VelmoranKit/Keyboard/KoreanWords.cpp
  VelmoranKit/Keyboard/LanguageCatalog.cpp
  VelmoranKit/Keyboard/LanguageKeys.cpp
  VelmoranKit/Keyboard/LanguageMemory.cpp
  VelmoranKit/Keyboard/LanguageMenu.cpp
  VelmoranKit/Keyboard/LanguageMenuView.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 10
  VelmoranKit/Keyboard/LetterComposer.cpp
  VelmoranKit/Keyboard/LetterKeys.cpp
  VelmoranKit/Keyboard/LetterModel.cpp
  VelmoranKit/Keyboard/LetterPackSync.cpp
  VelmoranKit/Keyboard/LetterPacks.cpp
  VelmoranKit/Keyboard/LetterTables.cpp
  VelmoranKit/Keyboard/Packed.cpp
  VelmoranKit/Keyboard/PanelFixtures.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 11
  VelmoranKit/Keyboard/PanelKit+Bar.cpp
  VelmoranKit/Keyboard/PanelKit.cpp
  VelmoranKit/Keyboard/PanelLine.cpp
  VelmoranKit/Keyboard/PanelRowStyle.cpp
  VelmoranKit/Keyboard/PanelScroll.cpp
  VelmoranKit/Keyboard/PasteOffer.cpp
  VelmoranKit/Keyboard/PredictionWords.cpp
  VelmoranKit/Keyboard/ProposalFixtures.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 12
  VelmoranKit/Keyboard/ProposalPanel.cpp
  VelmoranKit/Keyboard/RailModel.cpp
  VelmoranKit/Keyboard/RefineRow.cpp
  VelmoranKit/Keyboard/ResultPanel.cpp
  VelmoranKit/Keyboard/ResultVersions.cpp
  VelmoranKit/Keyboard/RunController+Actions.cpp
  VelmoranKit/Keyboard/RunController+Insert.cpp
  VelmoranKit/Keyboard/RunController+Panel.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 13
  VelmoranKit/Keyboard/RunController+Refine.cpp
  VelmoranKit/Keyboard/RunController.cpp
  VelmoranKit/Keyboard/RunPanelFixtures.cpp
  VelmoranKit/Keyboard/RunPanels.cpp
  VelmoranKit/Keyboard/RunTraceViews.cpp
  VelmoranKit/Keyboard/ScriptRules+Syllables.cpp
  VelmoranKit/Keyboard/ScriptRules.cpp
  VelmoranKit/Keyboard/SnippetsPanel.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 14
  VelmoranKit/Keyboard/SpaceTrackpad.cpp
  VelmoranKit/Keyboard/SpanEdits.cpp
  VelmoranKit/Keyboard/StringTarget.cpp
  VelmoranKit/Keyboard/SuggestionBar.cpp
  VelmoranKit/Keyboard/SwitchFinder.cpp
  VelmoranKit/Keyboard/SystemLexicon.cpp
  VelmoranKit/Keyboard/TextTarget.cpp
  VelmoranKit/Keyboard/TileFixtures.cpp
)
velmoran_unity_group(velmoran_kit_keyboard 15
  VelmoranKit/Keyboard/TouchCalibration.cpp
  VelmoranKit/Keyboard/TouchEngine.cpp
  VelmoranKit/Keyboard/TouchLearner.cpp
  VelmoranKit/Keyboard/TouchModel.cpp
  VelmoranKit/Keyboard/TraceFixtures.cpp
  VelmoranKit/Keyboard/TurnTarget.cpp
  VelmoranKit/Keyboard/TypingPredictor.cpp
)
velmoran_unity_group(velmoran_kit_records 0
  VelmoranKit/Records/Analytics.cpp
  VelmoranKit/Records/ClipItem.cpp
  VelmoranKit/Records/ClipPictures.cpp
  VelmoranKit/Records/ClipReason.cpp
  VelmoranKit/Records/ClipboardStore.cpp
  VelmoranKit/Records/ClipboardWatch.cpp
  VelmoranKit/Records/DiagnosticSession.cpp
  VelmoranKit/Records/Diagnostics.cpp
)
velmoran_unity_group(velmoran_kit_records 1
  VelmoranKit/Records/DiagnosticsReport.cpp
  VelmoranKit/Records/EarlierInstall.cpp
  VelmoranKit/Records/HistoryGuard.cpp
  VelmoranKit/Records/HistoryLog.cpp
  VelmoranKit/Records/KeptHere.cpp
  VelmoranKit/Records/MemoryRoom.cpp
  VelmoranKit/Records/RunRecord.cpp
  VelmoranKit/Records/RunTrace+Events.cpp
)
velmoran_unity_group(velmoran_kit_records 2
  VelmoranKit/Records/RunTrace+Tree.cpp
  VelmoranKit/Records/RunTrace.cpp
  VelmoranKit/Records/Snippet.cpp
  VelmoranKit/Records/SnippetBook.cpp
)
velmoran_unity_group(velmoran_kit_skills 0
  VelmoranKit/Skills/APIClient+Sharing.cpp
  VelmoranKit/Skills/BuiltInSkills.cpp
  VelmoranKit/Skills/KeyboardPermission.cpp
  VelmoranKit/Skills/KeyboardSettings+Watch.cpp
  VelmoranKit/Skills/KeyboardSettings.cpp
  VelmoranKit/Skills/RefinementNames.cpp
  VelmoranKit/Skills/SettingsWatch.cpp
  VelmoranKit/Skills/SharedSkill.cpp
)
velmoran_unity_group(velmoran_kit_skills 1
  VelmoranKit/Skills/APIClient.cpp
  VelmoranKit/Skills/Skill+Merge.cpp
  VelmoranKit/Skills/Skill+Shown.cpp
  VelmoranKit/Skills/SkillRules.cpp
  VelmoranKit/Skills/SkillStore.cpp
  VelmoranKit/Skills/SyncEngine.cpp
)
velmoran_unity_group(velmoran_kit_text 0
  VelmoranKit/Text/Amounts.cpp
  VelmoranKit/Text/AskText.cpp
  VelmoranKit/Text/DateReader+Calendar.cpp
  VelmoranKit/Text/Dates.cpp
  VelmoranKit/Text/Injected.cpp
  VelmoranKit/Text/KoreanEndings.cpp
  VelmoranKit/Text/Lang+Names.cpp
  VelmoranKit/Text/Lang+Register.cpp
)
velmoran_unity_group(velmoran_kit_text 1
  VelmoranKit/Text/DateReader+Spans.cpp
  VelmoranKit/Text/DateReader.cpp
  VelmoranKit/Text/DateScan.cpp
  VelmoranKit/Text/Lang.cpp
  VelmoranKit/Text/Names.cpp
  VelmoranKit/Text/Numbers.cpp
  VelmoranKit/Text/PlainWords.cpp
  VelmoranKit/Text/Reckon+Dates.cpp
)
velmoran_unity_group(velmoran_kit_text 2
  VelmoranKit/Text/DateReader+Weeks.cpp
  VelmoranKit/Text/Reckon+Sums.cpp
  VelmoranKit/Text/Reckon+Units.cpp
  VelmoranKit/Text/Say.cpp
  VelmoranKit/Text/WrongKeys.cpp
)
velmoran_unity_group(velmoran_kit_text 3
  VelmoranKit/Text/Reckon.cpp
  VelmoranKit/Text/Shorthand.cpp
)
velmoran_unity_group(velmoran_kit_text 4
  VelmoranKit/Text/Romanize.cpp
  VelmoranKit/Text/SpokenTime.cpp
)
velmoran_unity_group(velmoran_kit_vocabulary 0
  VelmoranKit/Apps/Grants.cpp
  VelmoranKit/Apps/NetError.cpp
  VelmoranKit/Apps/Patience.cpp
  VelmoranKit/Apps/Secret.cpp
  VelmoranKit/Apps/SecretStore.cpp
  VelmoranKit/Apps/ServiceHosts.cpp
  VelmoranKit/Apps/URLText.cpp
  VelmoranKit/Design/KeyboardPalette.cpp
)
velmoran_unity_group(velmoran_kit_vocabulary 1
  VelmoranKit/Design/KeyboardTheme.cpp
  VelmoranKit/Design/LightPalette.cpp
  VelmoranKit/Design/ThemeColor.cpp
  VelmoranKit/Design/ThemePhoto.cpp
  VelmoranKit/Doing/ActionReceipt.cpp
  VelmoranKit/Doing/EventHome.cpp
  VelmoranKit/Doing/Proposal.cpp
  VelmoranKit/Engine/DueDate.cpp
)
velmoran_unity_group(velmoran_kit_vocabulary 2
  VelmoranKit/Design/SkillColors.cpp
  VelmoranKit/Engine/EngineAvailability.cpp
  VelmoranKit/Engine/EngineError.cpp
  VelmoranKit/Engine/NameMatch.cpp
  VelmoranKit/Engine/Refinement.cpp
  VelmoranKit/Engine/RunEvent.cpp
  VelmoranKit/Find/Choosing.cpp
  VelmoranKit/Find/ExampleSkills.cpp
)
velmoran_unity_group(velmoran_kit_vocabulary 3
  VelmoranKit/Find/FoundItem.cpp
  VelmoranKit/Find/MapLinks.cpp
  VelmoranKit/Find/MapRecords.cpp
  VelmoranKit/Find/Place.cpp
  VelmoranKit/Keyboard/Hangul.cpp
  VelmoranKit/Keyboard/LanguageSwitching.cpp
  VelmoranKit/Records/ClipRetention.cpp
  VelmoranKit/Records/RecordFields.cpp
)
velmoran_unity_group(velmoran_kit_vocabulary 4
  VelmoranKit/Find/SavedPlace.cpp
  VelmoranKit/Skills/SettingEnums.cpp
  VelmoranKit/Skills/Skill.cpp
  VelmoranKit/Text/Find+Needs.cpp
  VelmoranKit/Text/Find.cpp
  VelmoranKit/Voice/DictationRules.cpp
  VelmoranKit/Voice/VoicePass.cpp
  VelmoranKit/Voice/VoiceRoute.cpp
)
velmoran_unity_group(velmoran_kit_voice 0
  VelmoranKit/Voice/DeepgramRecogniser.cpp
  VelmoranKit/Voice/DeepgramSocket.cpp
  VelmoranKit/Voice/DeepgramText.cpp
  VelmoranKit/Voice/DictationRules+Dates.cpp
  VelmoranKit/Voice/DictationRules+Marks.cpp
  VelmoranKit/Voice/ScriptedCapture.cpp
  VelmoranKit/Voice/ScriptedMicrophone.cpp
  VelmoranKit/Voice/ScriptedRecogniser.cpp
)
velmoran_unity_group(velmoran_kit_voice 1
  VelmoranKit/Voice/SpeechAnalyzerRecogniser.cpp
  VelmoranKit/Voice/TwoEars.cpp
  VelmoranKit/Voice/VoiceAudio.cpp
  VelmoranKit/Voice/VoiceChannel.cpp
  VelmoranKit/Voice/VoiceConverter.cpp
  VelmoranKit/Voice/VoiceExtras.cpp
  VelmoranKit/Voice/VoiceHere.cpp
  VelmoranKit/Voice/VoiceLanguage.cpp
)
velmoran_unity_group(velmoran_kit_voice 2
  VelmoranKit/Voice/VoiceFixtures.cpp
  VelmoranKit/Voice/VoiceMessages.cpp
  VelmoranKit/Voice/VoicePanel.cpp
  VelmoranKit/Voice/VoicePassDoor.cpp
  VelmoranKit/Voice/VoiceRecogniser.cpp
  VelmoranKit/Voice/VoiceStarter.cpp
  VelmoranKit/Voice/VoiceText.cpp
  VelmoranKit/Voice/VoiceTyping+App.cpp
)
velmoran_unity_group(velmoran_kit_voice 3
  VelmoranKit/Voice/VoiceService.cpp
  VelmoranKit/Voice/VoiceTyping+Finish.cpp
  VelmoranKit/Voice/VoiceTyping+Follow.cpp
  VelmoranKit/Voice/VoiceTyping+Needs.cpp
  VelmoranKit/Voice/VoiceTyping.cpp
  VelmoranKit/Voice/VoiceWave.cpp
)
velmoran_unity_group(velmoran_kit_wiring 0
  VelmoranKit/Wiring/AppCatalog.cpp
  VelmoranKit/Wiring/ClipboardFixtures.cpp
  VelmoranKit/Wiring/ContainerFixtures.cpp
  VelmoranKit/Wiring/KeyboardContainer+Screens.cpp
  VelmoranKit/Wiring/KeyboardContainer.cpp
  VelmoranKit/Wiring/KeyboardHost+Typing.cpp
  VelmoranKit/Wiring/KeyboardHost.cpp
  VelmoranKit/Wiring/OpenLinks.cpp
)
velmoran_unity_group(velmoran_kit_wiring 1
  VelmoranKit/Wiring/KeyboardHost+World.cpp
  VelmoranKit/Wiring/ToolBox+Accounts.cpp
  VelmoranKit/Wiring/ToolBox+Phone.cpp
)
velmoran_unity_group(velmoran_platform_audio 0
  Platform/Audio/AudioBuffer.cpp
  Platform/Audio/AudioEngine.cpp
  Platform/Audio/AudioFile.cpp
)
velmoran_unity_group(velmoran_platform_desktop 0
  Platform/Desktop/Accessibility.cpp
  Platform/Desktop/Desktop.cpp
  Platform/Desktop/EventTap.cpp
  Platform/Desktop/KeyPresses.cpp
  Platform/Desktop/Pasteboard.cpp
  Platform/Desktop/Workspace.cpp
)
velmoran_unity_group(velmoran_platform_device 0
  Platform/Device/ContactStore.cpp
  Platform/Device/MapService.cpp
)
velmoran_unity_group(velmoran_platform_device 1
  Platform/Device/EventStore.cpp
  Platform/Device/WeatherService.cpp
)
velmoran_unity_group(velmoran_platform_foundation 0
  Platform/Foundation/AppGroup.cpp
  Platform/Foundation/AtomicFile.cpp
  Platform/Foundation/Bundle.cpp
  Platform/Foundation/Calendar.cpp
  Platform/Foundation/CalendarMath.cpp
  Platform/Foundation/Date.cpp
  Platform/Foundation/Decimal.cpp
  Platform/Foundation/Defaults.cpp
)
velmoran_unity_group(velmoran_platform_foundation 1
  Platform/Foundation/Digest.cpp
  Platform/Foundation/Durations.cpp
  Platform/Foundation/FileCoordination.cpp
  Platform/Foundation/JsonNesting.cpp
  Platform/Foundation/Keychain.cpp
  Platform/Foundation/Locale.cpp
  Platform/Foundation/NotifyCenter.cpp
  Platform/Foundation/PosixDecimal.cpp
)
velmoran_unity_group(velmoran_platform_foundation 2
  Platform/Foundation/PropertyList.cpp
  Platform/Foundation/Random.cpp
  Platform/Foundation/Strings.cpp
  Platform/Foundation/TextWidth.cpp
  Platform/Foundation/Transliteration.cpp
  Platform/Foundation/Url.cpp
)
velmoran_unity_group(velmoran_platform_intelligence 0
  Platform/Intelligence/DictionaryWords.cpp
  Platform/Intelligence/HunspellChecker.cpp
  Platform/Intelligence/LanguageModel.cpp
  Platform/Intelligence/LanguageRecognizer.cpp
  Platform/Intelligence/NameTagger.cpp
  Platform/Intelligence/SpellChecker.cpp
  Platform/Intelligence/WordIndex.cpp
)
velmoran_unity_group(velmoran_platform_network 0
  Platform/Network/ContinuousClock.cpp
  Platform/Network/Http.cpp
)
velmoran_unity_group(velmoran_platform_runtime 0
  Platform/Runtime/Cancelled.cpp
  Platform/Runtime/Clock.cpp
  Platform/Runtime/Failure.cpp
  Platform/Runtime/MainQueue.cpp
  Platform/Runtime/MainTask.cpp
  Platform/Runtime/Observers.cpp
  Platform/Runtime/SerialQueue.cpp
  Platform/Runtime/Task.cpp
)
velmoran_unity_group(velmoran_platform_runtime 1
  Platform/Runtime/TaskGroup.cpp
  Platform/Runtime/Uptime.cpp
)
velmoran_unity_group(velmoran_platform_simulation 0
  Platform/Simulation/HostTextField.cpp
  Platform/Simulation/ScriptedContactStore.cpp
  Platform/Simulation/ScriptedEventStore.cpp
  Platform/Simulation/ScriptedLanguageModel.cpp
  Platform/Simulation/ScriptedLocation.cpp
  Platform/Simulation/ScriptedMapService.cpp
  Platform/Simulation/ScriptedNameTagger.cpp
  Platform/Simulation/ScriptedSpellChecker.cpp
)
velmoran_unity_group(velmoran_platform_simulation 1
  Platform/Simulation/ScriptedTranslator.cpp
  Platform/Simulation/ScriptedWeatherService.cpp
  Platform/Simulation/SimulatedAudioEngine.cpp
  Platform/Simulation/SimulatedDesktop.cpp
  Platform/Simulation/SimulatedSpeechAnalyzer.cpp
  Platform/Simulation/Simulation.cpp
  Platform/Simulation/TouchFeed.cpp
)
velmoran_unity_group(velmoran_platform_ui 0
  Platform/UI/Color.cpp
  Platform/UI/Env.cpp
  Platform/UI/Fixtures.cpp
  Platform/UI/Host.cpp
  Platform/UI/LayoutEngine.cpp
  Platform/UI/Node.cpp
  Platform/UI/Picture.cpp
  Platform/UI/TextMeasurer.cpp
)
velmoran_unity_group(velmoran_test_support 0
  tests/support/AccountsFixture.cpp
  tests/support/ConnectProxy.cpp
  tests/support/CrossoverTyping.cpp
  tests/support/DesktopControl.cpp
  tests/support/Failures.cpp
  tests/support/FakeBackend.cpp
  tests/support/FakeServices.cpp
  tests/support/HelperProcess.cpp
)
velmoran_unity_group(velmoran_test_support 1
  tests/support/LetterPackWriter.cpp
  tests/support/MemoryTextTarget.cpp
  tests/support/RawServer.cpp
  tests/support/RestFake.cpp
  tests/support/ScriptedPasteboard.cpp
  tests/support/ScriptedTextModel.cpp
  tests/support/SelfProcess.cpp
  tests/support/TempHome.cpp
)
velmoran_unity_group(velmoran_test_support 2
  tests/support/TlsCertificates.cpp
  tests/support/TlsServer.cpp
  tests/support/ToolDoubles.cpp
  tests/support/TouchDriver.cpp
)
